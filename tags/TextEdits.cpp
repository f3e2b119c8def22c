/*
 * Turns a text model into its UIDRef and hands story edits to TextUtils, whose status goes back
 * unchanged.
 */
#include "TextEdits.h"

#include "TextUtils.h"
#include "WideString.h"

ErrorCode InsertStoryText(ITextModel* model, int32 index, const std::string& text) {
    if (!model) return kFailure;
    return TextUtils::InsertText(::GetUIDRef(model), index, WideString(text));
}

ErrorCode DeleteStoryText(ITextModel* model, int32 start, int32 length) {
    if (!model) return kFailure;
    // Takes a count, not an end: start 5, length 3 removes indexes 5 to 7.
    return TextUtils::DeleteText(::GetUIDRef(model), start, length);
}
