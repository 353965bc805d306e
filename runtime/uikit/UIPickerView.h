#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/uikit/UIPickerViewDelegate.h"
#include "runtime/uikit/UIView.h"

// A wheel of rows per column. Each column shows its selected row in the middle band with two rows above
// and below; a tap on a row shown in a column, or the driver's pick, selects it and tells the delegate.
// Data source and delegate are held weakly; without them the picker shows nothing. Rows are read from the
// data source when shown, and kept until reloadAllComponents.
class UIPickerView : public UIView {
  public:
    static constexpr double rowHeight = 32;
    UIPickerView();
    explicit UIPickerView(const CGRect& frame);
    const char* className() const override { return "UIPickerView"; }

    void setDataSource(std::weak_ptr<UIPickerViewDataSource> dataSource);
    void setDelegate(std::weak_ptr<UIPickerViewDelegate> delegate);
    std::shared_ptr<UIPickerViewDataSource> dataSource() const { return dataSource_.lock(); }
    std::shared_ptr<UIPickerViewDelegate> delegate() const { return delegate_.lock(); }

    int numberOfComponents() const;
    int numberOfRowsInComponent(int component) const;
    std::string titleForRow(int row, int component) const;
    // 0 untouched; -1 for a column that is not there or has no rows.
    int selectedRowInComponent(int component) const;
    // The program's choice, clamped to the rows; the delegate is not told.
    void selectRow(int row, int component, bool animated = false);
    void reloadAllComponents();
    void reloadComponent(int component);

    // The user's pick (the driver's): selects and tells the delegate; false for a row or column not there.
    bool pickRow(int row, int component = 0);

    void touchesEnded(const UITouchSet& touches, const UIEvent& event) override;
    void drawRect(CGContext& context, const CGRect& rect) override;
    std::string debugState() const override;
    // The selected title of the first column, what a text search finds.
    std::string visibleText() const override;

  private:
    void load() const;
    CGRect columnRect(int component) const;

    std::weak_ptr<UIPickerViewDataSource> dataSource_;
    std::weak_ptr<UIPickerViewDelegate> delegate_;
    mutable bool loaded_ = false;
    mutable std::vector<std::vector<std::string>> titles_;
    std::vector<int> selected_;
};
