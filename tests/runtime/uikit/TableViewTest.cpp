/*
 * Drives a table view through a UI driver and checks which cells it builds, reuses, lays out,
 * selects and draws. Two data sources, which also act as delegates, feed it: one counts the cells
 * it creates and deselects each tapped row, the other hands out custom cells with a button inside.
 * Each test puts a table in the fixture's content view and settles the driver before reading
 * visible cells, since cells appear during layout and not when the properties are set. The tests
 * keep their own shared pointer to the data source for as long as the table uses it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ListsFixture.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UITableView.h"

namespace {

// One section of texts; counts the cells it had to make and what the table told it.
struct Rows : UITableViewDataSource, UITableViewDelegate {
    std::vector<std::string> texts;
    // At the default of 40, a table 120 points high shows three rows and one 200 points high shows
    // five.
    double height = 40;
    int made = 0;
    // Raw addresses serve only as identities here and are never dereferenced. Comparing the set's
    // size with made shows that no cell came from anywhere but this data source.
    std::set<UITableViewCell*> distinct;
    std::vector<long> selected;
    std::shared_ptr<UIView> header;
    double headerHeight = 0;

    long numberOfRowsInSection(UITableView&, long) override { return static_cast<long>(texts.size()); }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& t, const NSIndexPath& p) override {
        // An empty result means that no cell is waiting for reuse, and only then is a new one made
        // and counted. The identifier given to the new cell must match this one, or the cell would
        // never be found again.
        auto cell = t.dequeueReusableCellWithIdentifier("SelectionCell");
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "SelectionCell");
            cell->setSelectionStyle(UITableViewCellSelectionStyleGray);
            ++made;
        }
        distinct.insert(cell.get());
        // A reused cell still carries the text of its former row, so the text is written on every
        // request and not only at creation.
        cell->textLabel()->setText(texts[static_cast<std::size_t>(p.row)]);
        cell->textLabel()->setFont(UIFont::systemFontOfSize(14));
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        return cell;
    }
    double heightForRowAtIndexPath(UITableView&, const NSIndexPath&) override { return height; }
    double heightForHeaderInSection(UITableView&, long) override { return headerHeight; }
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView&, long) override { return header; }
    void didSelectRowAtIndexPath(UITableView& t, const NSIndexPath& p) override {
        selected.push_back(p.row);
        // Deselecting from inside the callback means the row is no longer selected once the tap
        // has been handled; only the fade remains.
        t.deselectRowAtIndexPath(p, true);
    }
};

// Gives each row a text ending in its own index, so a test can tell from a cell's label which row
// it was filled for.
std::vector<std::string> numbered(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("账号" + std::to_string(i));
    return out;
}

// A custom cell that places its views from the content width on every layout pass, with a button of its own.
class PackCell : public UITableViewCell {
  public:
    PackCell() : UITableViewCell(UITableViewCellStyleDefault, "cell") {
        setBackgroundColor(UIColor::clearColor());
        title = std::make_shared<UILabel>();
        button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setTitle("领取");
        button->setBackgroundColor(UIColor(0.84, 0.44, 0.29, 1));
        contentView()->addSubview(title);
        contentView()->addSubview(button);
    }
    void layoutSubviews() override {
        // The base pass runs first, so that the button's position is worked out from a content
        // view that already has its size. A content width of 320 puts the button at x 260.
        UITableViewCell::layoutSubviews();
        ++passes;
        title->setFrame(CGRectMake(77, 13, 150, 20));
        button->setFrame(CGRectMake(contentView()->bounds().size.width - 60, 28, 50, 25));
    }
    std::shared_ptr<UILabel> title;
    std::shared_ptr<UIButton> button;
    int passes = 0;
};

struct Packs : UITableViewDataSource, UITableViewDelegate {
    int claimed = -1;
    std::vector<long> selected;
    long numberOfRowsInSection(UITableView&, long) override { return 4; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& t, const NSIndexPath& p) override {
        auto cell = std::dynamic_pointer_cast<PackCell>(t.dequeueReusableCellWithIdentifier("cell"));
        if (!cell) cell = std::make_shared<PackCell>();
        cell->title->setText("礼包" + std::to_string(p.row));
        // The row travels in the button's tag, and the action reads it back from the control it is
        // given. A reused cell therefore reports its present row and not the one it was made for.
        cell->button->setTag(static_cast<int>(p.row));
        // A reused cell still has the action from its previous row, so without this every reuse
        // would add another one. The action captures this object by plain pointer, so the data
        // source must outlive any tap on the button.
        cell->button->removeAllTargets();
        cell->button->addAction([this](UIControl& b) { claimed = b.tag(); }, UIControlEventTouchUpInside);
        return cell;
    }
    double heightForRowAtIndexPath(UITableView&, const NSIndexPath&) override { return 80; }
    void didSelectRowAtIndexPath(UITableView& t, const NSIndexPath& p) override { selected.push_back(p.row); }
};

class TableViewTest : public ListsFixture {};

TEST_F(TableViewTest, CellsAreMadeOnlyForRowsInsideTheVisibleBoundsNoneAtHeightZero) {
    auto rows = std::make_shared<Rows>();
    rows->texts = numbered(5);
    // The table starts with no height, so its bounds hold no row although the data source has
    // five.
    auto table = std::make_shared<UITableView>(CGRectMake(15, 100, 253, 0));
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->layer().setBorderWidth(1);
    table->layer().setCornerRadius(5);
    table->setClipsToBounds(true);
    content()->addSubview(table);
    driver.settle();
    // The row count is known without any cell having been built, because counting and cell
    // creation are separate questions to the data source.
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    EXPECT_EQ(table->cellRequestCount(), 0) << "a closed drop-down builds no cell";

    // Opened as the login drop-down does: 120 points over 0.3 s.
    UIView::animateWithDuration(0.3, [&] { table->setFrame(CGRectMake(15, 100, 253, 120)); });
    driver.settle();
    // 120 points hold rows 0 to 2 at 40 points each, while the content size covers all five rows:
    // 5 * 40 = 200.
    EXPECT_EQ(table->visibleCells().size(), 3u);
    EXPECT_EQ(table->cellRequestCount(), 3);
    EXPECT_DOUBLE_EQ(table->contentSize().height, 200);
    // Row 3 begins at y 120, exactly on the lower edge, and a row that only touches the edge does
    // not count as visible.
    EXPECT_EQ(driver.findAll("text=账号3").size(), 0u);
    driver.wait(0.3);
    EXPECT_EQ(table->cellRequestCount(), 3) << "no cell is asked for twice while it stays in view";

    // Closing the table again must let go of all three cells, not just hide them behind a frame
    // without height.
    UIView::animateWithDuration(0.3, [&] { table->setFrame(CGRectMake(15, 100, 253, 0)); });
    driver.settle();
    EXPECT_TRUE(table->visibleCells().empty());
}

TEST_F(TableViewTest, ScrollingHandsOutCellsAgainFromTheReuseQueue) {
    auto rows = std::make_shared<Rows>();
    rows->texts = numbered(60);
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 300, 200));
    table->setDataSource(rows);
    table->setDelegate(rows);
    content()->addSubview(table);
    driver.settle();
    ASSERT_EQ(table->visibleCells().size(), 5u);
    for (int i = 0; i < 6; ++i) {
        // Each drag moves the finger up by 150 points, so six of them could cover 900. The content
        // is 60 * 40 = 2400 points high, which leaves room to scroll well past the 700 asked for
        // below.
        driver.pan(CGPointMake(150, 180), CGPointMake(150, 30), 10);
        driver.settle();
    }
    EXPECT_GT(table->contentOffset().y, 700);
    auto first = table->indexPathsForVisibleRows().front();
    // The division drops the fraction, so a row that is partly scrolled out still counts as the
    // first one: offset 730 gives 18.25 and thus row 18.
    EXPECT_EQ(first.row, static_cast<long>(table->contentOffset().y / 40));
    EXPECT_GT(table->cellRequestCount(), 20);
    // A height of 200 shows five rows when they line up with the edge and six when the first and
    // last are cut, so a limit of seven leaves one to spare.
    EXPECT_LE(rows->made, 7) << "cells that scrolled out were reused";
    EXPECT_EQ(rows->distinct.size(), static_cast<std::size_t>(rows->made));
    // The cell now on screen must show the text of its present row, which proves that a reused
    // cell was filled again.
    auto row = table->cellForRowAtIndexPath(first);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->textLabel()->text(), "账号" + std::to_string(first.row));
}

TEST_F(TableViewTest, ATapSelectsTheRowAndAnAnimatedDeselectFadesTheSelection) {
    auto rows = std::make_shared<Rows>();
    rows->texts = {"修改密码", "绑定手机"};
    auto table = std::make_shared<UITableView>(CGRectMake(0, 80, 320, 90));
    table->setScrollEnabled(false);
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->setTableFooterView(std::make_shared<UIView>(CGRectZero));
    content()->addSubview(table);

    ASSERT_EQ(run("expect-rows class=UITableView 2\ntable-tap class=UITableView 1"), "ok");
    // The braces make a list with the single element 1, so this checks both the row and that it
    // was reported once.
    EXPECT_EQ(rows->selected, std::vector<long>{1});
    auto cell = table->cellForRowAtIndexPath(NSIndexPath{0, 1});
    EXPECT_FALSE(cell->isSelected()) << "the delegate deselected it";
    EXPECT_FALSE(table->indexPathForSelectedRow());
    // The test counts on the selection's view being the cell's first subview, the one at the very
    // back. The selected state is already off while this view is still animating.
    EXPECT_TRUE(cell->subviews().front()->isAnimating()) << "the selection fades out";
    driver.wait(0.5);
    EXPECT_TRUE(cell->subviews().front()->isHidden());

    // A drag on a table that does not scroll moves nothing and selects nothing.
    driver.pan(CGPointMake(160, 160), CGPointMake(160, 90));
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 0);
    // The one entry is left from the earlier tap, so the drag has added nothing.
    EXPECT_EQ(rows->selected.size(), 1u);

    // Reloaded, the rows show what the data source says now.
    rows->texts[1] = "解绑手机";
    table->reloadData();
    // The script's first two steps pass and the third fails, and the result names the failing step
    // by number and text together with the reason.
    EXPECT_EQ(run("expect text=解绑手机\nexpect-none text=绑定手机\nexpect-rows class=UITableView 3"),
              "step 3 (expect-rows class=UITableView 3): the table has 2 rows, not 3");
    // Rows count from zero, so a table of two has rows 0 and 1, and row 2 is refused.
    EXPECT_EQ(run("table-tap class=UITableView 2"), "step 1 (table-tap class=UITableView 2): the table has no row 2 in section 0");
}

TEST_F(TableViewTest, AButtonInACustomCellKeepsItsTapsAndCellsLayOutEachPass) {
    auto packs = std::make_shared<Packs>();
    auto table = std::make_shared<UITableView>(CGRectMake(0, 50, 320, 250));
    table->setDataSource(packs);
    table->setDelegate(packs);
    content()->addSubview(table);
    driver.settle();
    // Four rows of 80 need 320 points but the table has 250. Row 3 begins at 240, so its top 10
    // points are in view and it gets a cell too.
    ASSERT_EQ(table->visibleCells().size(), 4u);
    auto cell = std::dynamic_pointer_cast<PackCell>(table->cellForRowAtIndexPath(NSIndexPath{0, 2}));
    ASSERT_TRUE(cell);
    EXPECT_DOUBLE_EQ(cell->button->frame().origin.x, 260) << "placed from the content width";
    // The cell is held from before the reload, so a higher count later shows that this very object
    // was laid out again.
    const int passes = cell->passes;

    EXPECT_EQ(driver.tap(cell->button), cell->button);
    EXPECT_EQ(packs->claimed, 2);
    EXPECT_TRUE(packs->selected.empty()) << "the button's tap selects no row";
    EXPECT_EQ(run("table-tap class=UITableView 2"), "ok");
    EXPECT_EQ(packs->selected, std::vector<long>{2});
    // This delegate does not deselect in its callback, so the row stays selected after the tap.
    EXPECT_TRUE(cell->isSelected());

    table->reloadData();
    driver.settle();
    EXPECT_GT(cell->passes, passes) << "a reload lays the cells out again";
}

TEST_F(TableViewTest, TheHeaderViewSitsAboveTheRowsAndStaysAtTheTopWhileTheyScroll) {
    auto rows = std::make_shared<Rows>();
    rows->texts = numbered(12);
    rows->height = 80;
    rows->headerHeight = 83;
    // The header starts without a size because the table gives it one: its own width of 320 and
    // the 83 points the delegate names.
    rows->header = std::make_shared<UIView>(CGRectZero);
    rows->header->setBackgroundColor(UIColor::whiteColor());
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 300));
    table->setDataSource(rows);
    table->setDelegate(rows);
    content()->addSubview(table);
    driver.settle();
    EXPECT_EQ(table->headerViewForSection(0), rows->header);
    EXPECT_EQ(rows->header->frame(), CGRectMake(0, 0, 320, 83));
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath(NSIndexPath{0, 0}).origin.y, 83);
    EXPECT_DOUBLE_EQ(table->contentSize().height, 83 + 12 * 80);

    table->setContentOffset(CGPointMake(0, 200));
    driver.settle();
    // The frame is in content coordinates, so a y equal to the scroll offset means the header sits
    // at the top edge of the visible part.
    EXPECT_DOUBLE_EQ(rows->header->frame().origin.y, 200);
    // A tap on the header selects none of the rows under it.
    driver.tapAt(CGPointMake(160, 40));
    // The tap lands at content y 240, where row 1 lies beneath the header, since (240 - 83) / 80
    // is just under 2. The header has to take the touch or that row would be selected.
    EXPECT_TRUE(rows->selected.empty());
}

TEST_F(TableViewTest, DefaultCellsDrawTheirTextImageDisclosureAndSelection) {
    auto rows = std::make_shared<Rows>();
    rows->texts = {"修改密码", "绑定手机", "充值"};
    rows->height = 45;
    content()->setBackgroundColor(UIColor(241 / 255.0, 242 / 255.0, 246 / 255.0, 1));
    auto table = std::make_shared<UITableView>(CGRectMake(0, 80, 320, 135));
    table->setDataSource(rows);
    // With no delegate to ask, the height comes from setRowHeight, and the data source gets no
    // chance to deselect row 2 before the picture is taken.
    table->setDelegate(std::weak_ptr<UITableViewDelegate>());
    table->setRowHeight(45);
    table->setTableFooterView(std::make_shared<UIView>(CGRectZero));
    content()->addSubview(table);
    driver.settle();
    auto cell = table->cellForRowAtIndexPath(NSIndexPath{0, 0});
    // An icon: a picture of a plain square, read back as an image file.
    auto square = std::make_shared<UIView>(CGRectMake(0, 0, 20, 20));
    square->setBackgroundColor(UIColor(0.84, 0.44, 0.29, 1));
    const std::string icon = (std::filesystem::path(QZ_BINARY_DIR) / "table-icon.png").string();
    ASSERT_TRUE(UISnapshot::ofView(square).writePNG(icon));
    auto image = UIImage::imageWithContentsOfFile(icon);
    ASSERT_TRUE(image);
    cell->imageView()->setImage(image);
    // The width is read from the loaded image and not assumed to be that of the square, and the
    // positions below are worked out from it.
    const double w = image->size().width;
    table->selectRowAtIndexPath(NSIndexPath{0, 2}, false);
    driver.settle();
    // The label's right edge is 30 + w + 242 - w = 272 whatever the image's width, so a wider
    // image takes room only from the left of the text.
    EXPECT_EQ(cell->textLabel()->frame(), CGRectMake(30 + w, 0, 320 - 33 - 45 - w, 45))
        << "after the image, short of the disclosure";

    auto shot = snapshotScreen();
    // The image starts 15 points in, so half its width further is its centre, and 22 is about the
    // middle of the 45 point row.
    const UIColor iconColor = shot.colorAt(CGPointMake(15 + w / 2, 80 + 22));
    EXPECT_NEAR(iconColor.red(), 0.84, 0.01) << "the row's image";
    EXPECT_NEAR(iconColor.blue(), 0.29, 0.01);
    // Row 2 starts 90 points into the table, which itself starts at 80, so the sample lies 10
    // points below the row's top edge.
    const UIColor selected = shot.colorAt(CGPointMake(200, 80 + 90 + 10));
    EXPECT_NEAR(selected.red(), 0.85, 0.01) << "grey selection on row 2";
    // The same spot in an unselected row is pure white. The page behind the table has a slightly
    // different colour, so the white must come from the cell.
    EXPECT_EQ(shot.colorAt(CGPointMake(200, 80 + 10)), UIColor::whiteColor());
    const std::string dump = driver.dump();
    EXPECT_NE(dump.find("UITableViewCell"), std::string::npos);
    EXPECT_NE(dump.find("selected"), std::string::npos);
    EXPECT_NE(dump.find("disclosure"), std::string::npos);
}

}  // namespace
