// Dialog, palette and page helpers of the data-merge plug-in.
//
// The plug-in's dialogs read and set their widgets through these free functions, given the
// dialog's controller and a widget ID, so that no dialog code queries widget interfaces itself.
// Each helper finds the widget under the controller's panel (9,999 levels deep), does one thing
// and lets go of what it queried. A missing controller, or an ID that names no widget of the
// dialog, does nothing and gives the value each function states.
//
// Beside them: opening the plug-in's dialogs from its view resources, showing and searching its
// palette, and reading the pages of a document. Main thread only.
//
// Fixed-point values are signed 16.16 numbers (the value times 65,536). An edit box can hold
// numbers that 16.16 cannot: those are clamped to the largest or smallest 16.16 value rather than
// wrapped round to a number of the other sign.
#pragma once

#include "IDialog.h"
#include "IWidgets.h"
#include "MemoryShims.h"
#include "PMString.h"
#include "PMTypes.h"

#include <limits>

class IDocument;

// The plug-in whose view resources the dialog helpers open.
constexpr PluginID kTGPXDialogPluginID{0x1B9B00};

// The dialog kinds callers hand to the dialog-opening helpers: a standard dialog, and the
// floating data preview. The host stand-in draws no windows, so the kind and the flag that go
// with it change nothing here; they are kept so that callers read as they do in the application.
constexpr int32 kPluginDialogKindStandard = 1;
constexpr int32 kPluginDialogKindPreview = 2;

// The largest and smallest 16.16 values.
constexpr int32 kMaxFixed = std::numeric_limits<int32>::max();
constexpr int32 kMinFixed = std::numeric_limits<int32>::min();

// ---- Widgets of a dialog ---------------------------------------------------------------------

// 1 enables the widget, anything else disables it.
void SetDialogWidgetEnabled(IDialogController* controller, WidgetID widget, int32 flag);
// The widget's enabled state; false without controller or widget.
bool IsDialogWidgetEnabled(IDialogController* controller, WidgetID widget);
// 1 shows the widget, anything else hides it.
void SetDialogWidgetVisible(IDialogController* controller, WidgetID widget, int32 flag);
// Sets a text widget's text and tells its observers. The string is the caller's to give away:
// it is taken whether or not the widget is there.
void SetDialogWidgetText(IDialogController* controller, WidgetID widget, PMString text);
// As SetDialogWidgetText after setting the string's translatable flag (a translatable string
// shows its translation).
void SetDialogWidgetTextTranslatable(IDialogController* controller, WidgetID widget, PMString text,
                                     bool translatable);
// A copy of a text widget's text; empty without controller or widget.
PMString GetDialogWidgetText(IDialogController* controller, WidgetID widget);
// The number in an edit box as 16.16: the value times 65,536 plus 0.5, rounded down, clamped to
// kMinFixed..kMaxFixed. 0 without controller or widget, and for a text that is no number.
int32 GetDialogWidgetValueFixed(IDialogController* controller, WidgetID widget);
// The number in an edit box cut towards 0 to a whole number, clamped to the int32 range. 0
// without controller or widget, and for a text that is no number.
int32 GetDialogWidgetValueInt(IDialogController* controller, WidgetID widget);
// Sets an edit box's number to the 16.16 value divided by 65,536 and tells its observers.
void SetDialogWidgetValueFixed(IDialogController* controller, WidgetID widget, int32 value);
// The selected characters of an edit box, [start, end); both 0 without controller or widget.
void GetEditBoxSelection(IDialogController* controller, WidgetID widget, int32* start, int32* end);
// Selects characters start to end of an edit box (0 and 32,767 select all).
void SetEditBoxSelection(IDialogController* controller, WidgetID widget, int32 start, int32 end);
// A check box's or radio button's tri-state value (0 off, 1 mixed, 2 on); 1 without controller or
// widget.
int32 GetDialogWidgetTriState(IDialogController* controller, WidgetID widget);
// Sets the tri-state value and tells the observers.
void SetDialogWidgetTriState(IDialogController* controller, WidgetID widget, int32 value);
// The widget's frame; an empty rectangle without controller or widget.
void GetDialogWidgetFrame(IDialogController* controller, WidgetID widget, PMRect& frame);
// Moves and sizes the widget to the frame.
void SetDialogWidgetFrame(IDialogController* controller, WidgetID widget, const PMRect& frame);
// Sets how the widget's frame follows its parent's size; false when the widget is missing.
[[nodiscard]] bool SetDialogWidgetFrameBinding(IDialogController* controller, WidgetID widget, int32 binding);
// Sets the picture or icon resource the widget shows.
void SetDialogWidgetRsrcID(IDialogController* controller, WidgetID widget, int32 rsrcID);
// 1 switches the widget's change notices off (while a list is refilled), 0 on again; answers 0.
int32 SetDialogWidgetMuted(IDialogController* controller, WidgetID widget, int32 flag);

// ---- Drop-down lists -------------------------------------------------------------------------

// The number of items; -1 when the list is missing.
int32 GetDropDownItemCount(IDialogController* controller, WidgetID widget);
// The selected index; -1 when nothing is selected or the list is missing.
int32 GetDropDownSelection(IDialogController* controller, WidgetID widget);
// Selects the item without telling the observers, when the list has any items (an index outside
// them changes nothing).
void SelectDropDownItem(IDialogController* controller, WidgetID widget, int32 index);
// As SelectDropDownItem, only when nothing is selected.
void SelectDropDownItemIfNone(IDialogController* controller, WidgetID widget, int32 index);
// Enables or disables one item of the list; the observers are told when `notify` is set.
void SetDropDownItemEnabled(IDialogController* controller, WidgetID widget, int32 index, bool enable, bool notify);
// The text of an item. An index of -1 becomes the selected index (it stays -1 when nothing is
// selected); an index at or past the number of items becomes -1. Without the item the text is
// empty.
PMString GetDropDownItemText(IDialogController* controller, WidgetID widget, int32* index);

// ---- Dialogs, palette and pages --------------------------------------------------------------

// Creates the modal dialog of the plug-in's view resource, moves it to (x, y) unless both are -1
// (a single -1 keeps that coordinate), hands it `value` (IDialog::GetCreatorValue) and opens it;
// returns once the dialog has closed. False, with nothing opened, when the plug-in has no dialog
// of that resource ID.
[[nodiscard]] bool OpenPluginDialog(int32 rsrcID, int32 kind, int32 flag, int32 x, int32 y, int32 value);
// Creates and opens a modeless dialog of the plug-in's view resource, where it last stood.
[[nodiscard]] bool OpenModelessPluginDialog(int32 rsrcID, int32 kind, int32 flag);
// The same, answering the dialog with one reference, which the caller keeps (to learn when it has
// closed) and releases; null when the plug-in has no such dialog.
[[nodiscard]] IDialog* OpenKeptModelessPluginDialog(int32 rsrcID);
// Creates and opens the modeless data preview: moved to (x, y) as OpenPluginDialog moves, handed
// `value`. Answers the dialog with one reference, which the caller keeps to close it later; null
// when the plug-in has no such dialog.
[[nodiscard]] IDialog* OpenDataPreviewDialog(int32 rsrcID, int32 kind, int32 x, int32 y, int32 value);
// Makes the dialog of the dialog-creator service (IDialogCreator), shows the panel `panel` of
// plug-in `plugin` in its panel set `panelList`, and opens it. False, with nothing opened, when
// no class provides the service, the dialog has no such panel set, or the set no such panel of
// that plug-in (a null plug-in ID takes the panel of any). The flag is the open call's; the host
// stand-in's open takes none. The plug-in's preferences dialog opens this way at a chosen panel.
[[nodiscard]] bool OpenDialogAtPanel(ServiceID creator, WidgetID panelList, PluginID plugin, WidgetID panel,
                                     int32 flag);
// Shows (show not 0) or hides the plug-in's palette of that panel ID; false for an unknown
// palette.
[[nodiscard]] bool ShowPalette(WidgetID panel, int32 show);
// The widget with that ID inside the plug-in's palette (not referenced); null when the palette
// was never shown or lacks the widget.
IControlView* FindPaletteWidget(WidgetID panel, WidgetID widget);
// The number of pages of the document; -1 for no document.
int32 GetDocumentPageCount(IDocument* document);
// The name of the page at that index as the document's page list gives it; empty for no document
// or an index that names no page.
PMString GetPageNameByIndex(IDocument* document, int32 index);

// ---- Lists typed into a text field -------------------------------------------------------------

// The longest entry of a comma-separated list.
constexpr int32 kCommaListMaxEntryLength = 64;

// Staged: splits `text` at its commas into entries trimmed of white space (TrimPStrWhiteSpace),
// each character taken in the platform 8-bit encoding as the low byte of its text unit, and puts
// the non-empty ones into the data of `handle` as packed length-prefixed strings (a length byte
// and its bytes each). 0; -1 without a handle or when memory runs out; otherwise the position of
// the offending entry: bits 16 and up the index of the character that ended it (its comma, the
// text's end, or the character that did not fit 255), bits 0 to 15 the index of its first
// character. An entry of more than kCommaListMaxEntryLength characters is offending. On every
// error the handle's data is left as it was.
[[nodiscard]] int32 ParseCommaListToPStrings(PMString text, MemoryHandle handle);
