#pragma once

#include <string>

class UIPickerView;

// What a picker shows: columns (components) of rows.
class UIPickerViewDataSource {
  public:
    virtual ~UIPickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(UIPickerView& picker) = 0;
    virtual int numberOfRowsInComponent(UIPickerView& picker, int component) = 0;
};

class UIPickerViewDelegate {
  public:
    virtual ~UIPickerViewDelegate() = default;
    virtual std::string titleForRow(UIPickerView& picker, int row, int component) { return ""; }
    // The user settled on a row (not told for the program's selectRow).
    virtual void didSelectRow(UIPickerView& picker, int row, int component) {}
};
