// The SDK's file helper and what the save choosers built on it use: the host's file-type
// information and its save-file dialog object.
//
// `SDKFileHelper` holds one file and whether the user chose it; a plug-in's chooser derives from
// it, shows the dialog and leaves the chosen file there. The save-file dialog object
// (`ISaveFileDialog` on kSaveFileDialogBoss, made with CreateObject2) is the host's save chooser
// with a type menu built filter by filter; it is answered as every headless chooser is
// (FileChoosers.h) and recorded there with its options.
#pragma once

#include "FileChoosers.h"
#include "HostAPI.h"
#include "IPMUnknown.h"
#include "PMString.h"

#include <string>

// ---- File types ---------------------------------------------------------------------------------

// A file type's four-character code as one number, the first character in the high byte.
constexpr uint32 MakeFileTypeCode(char a, char b, char c, char d) {
    return (static_cast<uint32>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<uint32>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<uint32>(static_cast<unsigned char>(c)) << 8) | static_cast<uint32>(static_cast<unsigned char>(d));
}

// What the host knows of one kind of file it reads and writes.
struct FileTypeInfo {
    uint32 creator = 0;       // the application that makes such files
    uint32 fileType = 0;      // the file's type code
    std::string extension;    // without the dot
    std::string familyKey;    // string key of the kind's name in type menus
};

// The host's publications: the documents it saves (".pmh").
constexpr int32 kPublicationFileTypeInfoID = 257;
constexpr uint32 kHostCreatorCode = MakeFileTypeCode('P', 'M', 'H', 'o');
constexpr uint32 kPublicationFileTypeCode = MakeFileTypeCode('P', 'M', 'H', 'd');

class FileTypeRegistry {
public:
    // The current information of a file type the host knows; false, `info` untouched, for an ID
    // it does not know.
    HOST_API static bool GetCurrentFileTypeInfo(int32 infoID, FileTypeInfo& info);
};

// ---- The save-file dialog object -----------------------------------------------------------------

constexpr ClassID kSaveFileDialogBoss{0x7F0E0001};
constexpr InterfaceID IID_ISAVEFILEDIALOG{0x7F0E0101};
constexpr ImplementationID kSaveFileDialogImpl{0x7F0E0201};

class ISaveFileDialog : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ISAVEFILEDIALOG;
    // Appends an entry to the type menu: its text (translated when shown) and its extension
    // without the dot (the entry lets "*.ext" through; an empty extension lets everything through).
    virtual void AddFilter(const PMString& description, const PMString& extension) = 0;
    virtual int32 GetFilterCount() const = 0;
    // kSaveChooser... bits (FileChoosers.h); kSaveChooserStandardOptions until set.
    virtual void SetOptions(uint32 options) = 0;
    virtual uint32 GetOptions() const = 0;
    // Shows the dialog with `initialName` in its name field and the type `filterIndex` chosen (an
    // index that names no type chooses the first). True when the user saved: `path` is the chosen
    // file and `filterIndex` the type chosen. On cancel both stay as they were. `prompt` is a line
    // shown above the name field (may be empty).
    virtual bool Run(const PMString& initialName, int32& filterIndex, const PMString& title, const PMString& prompt,
                     std::string& path) = 0;
};

// ---- The file helper ------------------------------------------------------------------------------

class HOST_API SDKFileHelper {
public:
    SDKFileHelper() = default;
    explicit SDKFileHelper(std::string path) : fPath(std::move(path)) {}
    virtual ~SDKFileHelper() = default;

    // The file the helper holds (a full path; empty when none).
    const std::string& GetPath() const { return fPath; }
    void SetPath(const std::string& path) { fPath = path; }
    // Whether the user chose the file (a chooser clears it before it shows its dialog).
    bool IsChosen() const { return fChosen; }
    void SetChosen(bool chosen) { fChosen = chosen; }
    // True when a regular file stands at the path.
    bool IsExisting() const;
    // The last part of the path; empty when the helper holds no file.
    PMString GetFileName() const;
    // The name a save chooser proposes when it is given none: the name of the file the helper
    // holds, else "Untitled" (translated).
    PMString GetDefaultFileName() const;

private:
    std::string fPath;
    bool fChosen = false;
};
