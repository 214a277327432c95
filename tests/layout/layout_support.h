// Test support for the main page: the editor built from the real pack's
// interface file, as editor initialisation builds it, on a live instance.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "base/respack.h"
#include "tests/support/instance_fixture.h"
#include "ui/editor_entry.h"
#include "ui/interface_file.h"
#include "ui/window.h"

// Parses the pack's "interface" item into the template array and puts
// copies of the template elements at the front of the main array. False when
// the pack has no such item.
inline bool LayoutEditorLoad(EditorState *editor) {
  const ResPackItem *item = ResPackFind("interface");
  if (!item) return false;
  const char *text = reinterpret_cast<const char *>(ResPack(item->offset));
  UIInterfaceFileParse(editor, text, text + item->size);
  std::vector<UIElement> copies(editor->templateElements.items,
                                editor->templateElements.items + editor->templateElements.count);
  for (UIElement &element : copies) UIElementArrayAppend(&editor->main, &element);
  return true;
}

// A live instance whose editor shows the main page on a 1381 x 702 surface at 100 %.
class LayoutTest : public LiveInstanceTest {
 protected:
  void SetUp() override {
    LiveInstanceTest::SetUp();
    if (HasFatalFailure()) return;
    pixels.assign(static_cast<size_t>(1381) * 702, 0);
    EditorSetFramebuffer(instance, pixels.data(), 1381, 702);
    ASSERT_TRUE(LayoutEditorLoad(editor));
    ASSERT_GT(editor->templateElements.count, 0u);
    EditorLayoutClusters(instance, editor);
  }
  // The hint texts and curve editor options the parse kept.
  void TearDown() override {
    if (editor) UIOwnedListFree(&editor->mainOwned);
    LiveInstanceTest::TearDown();
  }
  // The interface item's text.
  std::string InterfaceText() {
    const ResPackItem *item = ResPackFind("interface");
    return std::string(reinterpret_cast<const char *>(ResPack(item->offset)), item->size);
  }

  std::vector<uint32_t> pixels;
};
