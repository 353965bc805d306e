/*
 * Names the keyboard and typing preferences that a text input stores and hands back to its
 * callers.
 */
#pragma once

enum UIKeyboardType {
    UIKeyboardTypeDefault = 0,
    UIKeyboardTypeASCIICapable = 1,
    UIKeyboardTypeNumbersAndPunctuation = 2,
    UIKeyboardTypeURL = 3,
    UIKeyboardTypeNumberPad = 4,
    UIKeyboardTypePhonePad = 5,
    UIKeyboardTypeNamePhonePad = 6,
    UIKeyboardTypeEmailAddress = 7,
    UIKeyboardTypeDecimalPad = 8,
};

/* The numbers have gaps (1, 4, 6, 7, 9), so a new entry needs its value written out. */
enum UIReturnKeyType {
    UIReturnKeyDefault = 0,
    UIReturnKeyGo = 1,
    UIReturnKeyNext = 4,
    UIReturnKeySearch = 6,
    UIReturnKeySend = 7,
    UIReturnKeyDone = 9,
};

/* Zero means None here, while UITextField starts with Sentences, so a zeroed value is not the
   field's default. */
enum UITextAutocapitalizationType {
    UITextAutocapitalizationTypeNone = 0,
    UITextAutocapitalizationTypeWords = 1,
    UITextAutocapitalizationTypeSentences = 2,
    UITextAutocapitalizationTypeAllCharacters = 3,
};

enum UITextAutocorrectionType {
    UITextAutocorrectionTypeDefault = 0,
    UITextAutocorrectionTypeNo = 1,
    UITextAutocorrectionTypeYes = 2,
};
