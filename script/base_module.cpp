// The text of the base module: the two built-in external functions and the
// library functions written in the script language itself.
#include "script/base_module.h"


const char ScriptBaseModuleText[] = R"BASE(void Log(str x) #extcall;
int RandomInt(int min, int max) #extcall;
)BASE";
const uint64_t ScriptBaseModuleLength = sizeof ScriptBaseModuleText - 1;
