// Stand-ins of the modules outside the system that the data-merge plug-in talks to: a test-only
// plug-in (loaded from "<test plug-ins>/outside") that puts one module on each route of the
// barcode, 2D-barcode, group-picture, copy-fit, scripting-support, text-conversion, styles-enabler,
// ODBC, HTTP, frame-tagging, index ("AQMq") and one output-format ("AQMf") modules. Each records what it gets and answers as the test asks (1105: the keyword
// "K-" and the format name; the 2D-barcode module answers 1338 with "2D " and the item's UID, and
// 1330 asked without text with whether the test marked the item as one of its barcode frames;
// asked with text for a marked item, it makes an image whose file, a std::string in the seventh
// slot, it names "barcode-" and the text; 1334, a barcode frame's data, is logged as
// "Zaz6 frame data <hex bytes> record <flag> option <option>").
//
// Every request is logged as
//   "<code> <opcode> preset <result> args <words> extra <words>"
// where <words> lists the offsets of the non-zero 8-byte words of the record (or "null"), so a test
// sees which fields were set and that nothing else was. The records are sized by what the opcode
// carries: 368 bytes for a status record, 2,440 for an extended record, 360 for the copy-fit record,
// 152 and 160 for the ODBC and HTTP dialog records, 224 for the output job record. A dialog request also logs
//   "<code> dialog name <text> user <text> password <matches|differs> length <n>"
// (the password itself is never written to the log).
// The output-format module also logs a job (306) as "AQMf job <int32 fields 112 to 140> <bytes 144,
// 164 to 167> selected <n>", followed by " files <path> <path> string <text> values <n> <n> <n>"
// when the job carries parameters. A poll (307) answers in the busy byte whose address its first
// slot hands in: 1 while the module still works on the job (SetOutputBusyPolls), 0 once it is done.
// The HTTP data module answers an execute request (860) with the error the test set, if any.
// The index module ("AQMq") and the frame-tagging module ("ZazG") answer -1018 for an opcode their
// plug-ins do not serve (1370 to 1376, 1350 to 1354) unless the test set an answer for it. The
// index module answers 1371 with its state flags (a front document is open, 1, its two panels'
// visibility, 1) through the slots given; 1374 shows or hides its first panel; 1372, 1373, 1375
// and 1376 are logged as "AQMq command <opcode>". The frame-tagging module logs 1350 as "ZazG
// edit item <uid>".
#pragma once

#include "IPMUnknown.h"
#include "PMTypes.h"

#include <string>
#include <vector>

constexpr InterfaceID IID_ITESTOUTSIDEMODULES{0x7E7101};

class ITestOutsideModules : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITESTOUTSIDEMODULES;
    virtual std::vector<std::string>& Log() = 0;
    // How a module answers `opcode`: the block's result, and the status word it writes into the
    // status record (or the copy-fit record). Unset: result 0, status 0.
    virtual void SetAnswer(int32 opcode, int32 result, int32 status) = 0;
    // How many formats the barcode module has (1104); -1: every index has one.
    virtual void SetBarcodeFormatCount(int32 count) = 0;
    // The barcode module (1100) puts "BARCODE" into a new block for the data; the text-conversion
    // module (1320) answers "head", "body" and "tail" in three new blocks. `delta` is added to the
    // length handed back for the block (1100) or for the second piece (1320).
    virtual void SetReturnedLengthDelta(int32 delta) = 0;
    // The password the dialog requests are expected to carry.
    virtual void SetExpectedPassword(const std::string& password) = 0;
    // The frame-tagging module ("ZazG") answers 1353 (data-frame values) with a new block holding
    // `bytes` and hands back `length` as its length; with no bytes it answers no block.
    virtual void SetDataFrameValues(const std::vector<uint8>& bytes, int32 length) = 0;
    // The frame-tagging module ("ZazG") answers 1352 (data-frame information) for the item of UID
    // `item` with `type` in its answer int16, and leaves the answer of every other item as it came.
    virtual void MarkDataFrame(UID item, int16 type) = 0;
    // The 2D-barcode module ("Zaz6") calls the item of UID `item` one of its barcode frames: 1330
    // asked without text writes 1 into its answer byte and `secondAnswer` into the second answer
    // byte (0 for every other item).
    virtual void MarkTwoDBarcodeFrame(UID item, uint8 secondAnswer) = 0;
    // The group-picture module ("AQME") answers 58 (frame state) with both bytes set for the item
    // of UID `item`, and 0 and 0 for every other item.
    virtual void MarkGroupPictureFrame(UID item) = 0;
    // The HTTP data module ("AQML") answers every execute request (860) with `status` in the
    // record's status word and `text` as its error text: a new block of the memory-block service
    // through the fifth answer pointer, its length through the sixth (an empty text is a block of
    // no bytes and length 0). Until set, 860 gets neither.
    virtual void SetHttpExecuteError(int16 status, const std::string& text) = 0;
    // The output-format module ("AQMf") stays busy for the next `polls` polls (307): each of them
    // sets the busy byte to 1 and counts one down; every poll after them sets it to 0. Unset: 0.
    virtual void SetOutputBusyPolls(int32 polls) = 0;
};
