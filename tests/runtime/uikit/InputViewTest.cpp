// A text field's picker input view and toolbar accessory: shown, drawn, dumped, tapped, in the keyboard frame.
#include <string>
#include <vector>

#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/uikit/UIOverlayWindow.h"
#include "runtime/uikit/UIPickerView.h"
#include "runtime/uikit/UITextField.h"
#include "runtime/uikit/UIToolbar.h"
#include "tests/support/UIKitTest.h"

namespace {

// The face-value chooser: a picker of amounts whose "确定" writes the choice into the field.
struct Chooser : UIPickerViewDataSource, UIPickerViewDelegate {
    std::vector<std::string> amounts{"10元", "20元", "30元", "50元", "100元"};
    // The rows reported to the delegate, in order; reading or showing the picker adds none.
    std::vector<int> selected;
    // The field and the picker are wired to the chooser, so it refers to them weakly and no ring
    // of shared pointers can close through it.
    std::weak_ptr<UITextField> field;
    std::weak_ptr<UIPickerView> picker;
    int numberOfComponentsInPickerView(UIPickerView&) override { return 1; }
    int numberOfRowsInComponent(UIPickerView&, int) override { return static_cast<int>(amounts.size()); }
    std::string titleForRow(UIPickerView&, int row, int) override { return amounts[static_cast<std::size_t>(row)]; }
    void didSelectRow(UIPickerView&, int row, int) override { selected.push_back(row); }
    // Both weak pointers must be set and their views alive when the item is pressed, as they are
    // used without a check. The row is read from the picker itself, not from the list of reported
    // rows.
    void done(UIBarButtonItem&) {
        auto f = field.lock();
        auto p = picker.lock();
        f->setText(amounts[static_cast<std::size_t>(p->selectedRowInComponent(0))]);
        f->resignFirstResponder();
    }
};

class InputViewTest : public qz::test::UIKitTest {};

TEST_F(InputViewTest, APickerAndItsToolbarStandInForTheKeyboardWhileTheFieldEdits) {
    auto chooser = std::make_shared<Chooser>();
    auto field = std::make_shared<UITextField>(CGRectMake(150, 30, 200, 32));
    field->setBorderStyle(UITextBorderStyleRoundedRect);
    field->setBackgroundColor(UIColor::whiteColor());
    field->setPlaceholder("请选择面额");
    content()->addSubview(field);
    // Only the heights of the picker and the toolbar matter: once shown, both are stretched from
    // 320 to the screen's 568.
    auto picker = std::make_shared<UIPickerView>(CGRectMake(0, 0, 320, 162));
    picker->setDataSource(chooser);
    picker->setDelegate(chooser);
    auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 0, 320, 44));
    auto done = std::make_shared<UIBarButtonItem>("确定", UIBarButtonItemStyleDone, chooser, &Chooser::done);
    toolbar->setItems({std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace), done});
    field->setInputView(picker);
    field->setInputAccessoryView(toolbar);
    chooser->field = field;
    chooser->picker = picker;
    EXPECT_EQ(picker->selectedRowInComponent(0), 0) << "untouched";

    CGRect announced{};
    auto observer = std::make_shared<int>(0);
    // The block writes to a local by reference and the default centre outlives the test, so the
    // observer has to be removed at the end.
    NSNotificationCenter::defaultCenter().addObserver(observer, UIKeyboardWillShowNotification, {},
                                                      [&](const NSNotification& n) {
                                                          announced = UIKeyboard::frameFromUserInfo(n.userInfo, UIKeyboardFrameEndUserInfoKey);
                                                      });
    EXPECT_FALSE(driver.find("class=UIPickerView")) << "not shown before the field edits";
    driver.tap(field);
    ASSERT_TRUE(field->isEditing());
    driver.settle();
    // The two stack up from the bottom of a 320 high screen: the frame starts at 114 and is 206
    // high, with the toolbar at 114..158 and the picker at 158..320.
    EXPECT_EQ(announced, CGRectMake(0, 320 - 162 - 44, 568, 162 + 44)) << "the frame counts the picker and the toolbar";
    EXPECT_EQ(UIKeyboard::shared().frame(), announced);
    EXPECT_EQ(picker->convertRectToView(picker->bounds(), nullptr), CGRectMake(0, 158, 568, 162));
    EXPECT_EQ(toolbar->convertRectToView(toolbar->bounds(), nullptr), CGRectMake(0, 114, 568, 44));

    const std::string tree = driver.dump();
    // Row 0 of 5 rows is selected, followed by its title.
    EXPECT_NE(tree.find("UIPickerView frame=(0,158,568,162) column0=0/5 \"10元\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("UIToolbar frame=(0,114,568,44) items=[flexible,\"确定\"(done)]"), std::string::npos) << tree;

    // A tap on the row under the selected one picks it; the driver picks by index.
    driver.tapAt(CGPointMake(284, 158 + 81 + UIPickerView::rowHeight));
    // The picker's middle, where the selected row sits, is at 158 + 81 = 239. The tap was one row
    // height below that, hence the step from row 0 to row 1.
    EXPECT_EQ(picker->selectedRowInComponent(0), 1);
    std::string e;
    EXPECT_TRUE(driver.runCommand("picker-select class=UIPickerView 2", e)) << e;
    // Only rows 0 to 4 exist. The command fails with a message and leaves the selection where it
    // was.
    EXPECT_FALSE(driver.runCommand("picker-select class=UIPickerView 9", e));
    EXPECT_EQ(e, "the picker has no row 9 in column 0");
    // The tap reported 1 and the command 2; the refused row and the row 0 selected from the start
    // were not reported.
    EXPECT_EQ(chooser->selected, (std::vector<int>{1, 2}));
    auto shot = snapshotScreen();
    // This point is within the picker's 158..320 but far left of the titles, so it shows the bare
    // background.
    EXPECT_GT(shot.colorAt(CGPointMake(20, 200)).red(), 0.95) << "the picker's white, where the keys would be";
    EXPECT_TRUE(driver.find("text=30元"));

    // A tap beside the input views reaches the screen below.
    EXPECT_EQ(driver.tap(field), field);

    EXPECT_TRUE(driver.tap(driver.find("text=确定")));
    // Row 2 was the last one selected, and amounts[2] is this text.
    EXPECT_EQ(field->text(), "30元");
    EXPECT_FALSE(field->isEditing());
    driver.settle();
    EXPECT_FALSE(UIKeyboard::shared().isVisible());
    EXPECT_FALSE(driver.find("class=UIPickerView"));
    EXPECT_FALSE(driver.find("class=UIToolbar"));
    // Dismissing takes the picker out of the view tree, although the test and the field still
    // refer to it.
    EXPECT_FALSE(picker->superview());
    // Removed by the address of the same object it was added with.
    NSNotificationCenter::defaultCenter().removeObserver(observer.get());
}

TEST_F(InputViewTest, ToolbarItemsShareTheWidthAndADeadTargetIsNotCalled) {
    auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 276, 568, 44));
    content()->addSubview(toolbar);
    int cancels = 0;
    // This item runs a plain function instead of a method on a target, so it has no object that
    // could die.
    auto cancel = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemCancel, [&] { ++cancels; });
    auto fixed = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemFixedSpace);
    fixed->setWidth(30);
    auto chooser = std::make_shared<Chooser>();
    auto done = std::make_shared<UIBarButtonItem>("确定", UIBarButtonItemStyleDone, chooser, &Chooser::done);
    toolbar->setItems({cancel, fixed, std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace), done});
    driver.settle();
    // The frames of the items are read right below, so the layout has to be done by then.
    toolbar->layoutIfNeeded();
    auto doneView = toolbar->viewForItem(done);
    ASSERT_TRUE(doneView);
    // The items keep 12 points from both ends. The flexible space takes up all the width left
    // over, which puts the last item's right edge at 556.
    EXPECT_DOUBLE_EQ(doneView->frame().origin.x + doneView->frame().size.width, 568 - 12) << "pushed to the right end";
    EXPECT_DOUBLE_EQ(toolbar->viewForItem(cancel)->frame().origin.x, 12);
    // The picture is not examined; the toolbar only has to get through being drawn.
    snapshotScreen();

    driver.tap(driver.find("text=Cancel"));
    EXPECT_EQ(cancels, 1);
    // Drops the test's only reference, and the item does not keep its target alive. The chooser's
    // field and picker were never set here, so done() must not run.
    chooser.reset();
    EXPECT_TRUE(driver.tap(doneView)) << "the target died: the press calls nothing";
    cancel->setEnabled(false);
    // Pressed directly, without a touch, to show that the item itself checks whether it is
    // enabled.
    cancel->press();
    EXPECT_EQ(cancels, 1);
}

}  // namespace
