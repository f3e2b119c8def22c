// The preference requests of the module request service: modules and scripts read and set groups
// of the main preferences (search paths and their options, default texts, output naming, build
// options, process options) without the preferences dialog, and reset the preferences, the record
// definitions and the plug-in's index and temporary folders.
//
// Every setter skips a field whose slot is null, takes a byte as on when it is not 0, and saves the
// preferences file at its end unless it answers an error. Folders cross as host file references
// (a std::filesystem::path), path lists as a std::vector<PMString>.
#pragma once

#include "MainPrefsBlock.h"
#include "PMTypes.h"

constexpr int32 kReqClearSearchPathsCatalog = 1266;
constexpr int32 kReqClearSearchPaths = 1221;
constexpr int32 kReqAddSearchPathCatalog = 1265;
constexpr int32 kReqAddSearchPath = 1222;
constexpr int32 kReqSetBuildOptions = 1229;
constexpr int32 kReqSetDefaultTexts = 1230;
constexpr int32 kReqSetOutputNaming = 1231;
constexpr int32 kReqResetFoldersAndPrefsCatalog = 1267;
constexpr int32 kReqResetFoldersAndPrefs = 1232;
constexpr int32 kReqGetSearchPathsCatalog = 1269;
constexpr int32 kReqGetSearchPaths = 1255;
constexpr int32 kReqSetProcessOptions = 1261;
constexpr int32 kReqGetProcessOptions = 1288;
constexpr int32 kReqGetBuildOptions = 1289;
constexpr int32 kReqGetDefaultTexts = 1290;
constexpr int32 kReqGetOutputNaming = 1291;

// Statuses of the family.
constexpr int16 kRequestNoSuchFolder = -6025;        // not an existing folder, or a path too long to store
constexpr int16 kRequestSearchPathsFull = -6027;     // ten other folders are listed
constexpr int16 kRequestSeparatorTooLong = -6031;    // more than 3 characters
constexpr int16 kRequestSequenceTooHigh = -6032;     // above 250
constexpr int16 kRequestExtensionWithoutCode = -6033;
constexpr int16 kRequestCodeWithoutExtension = -6034;
constexpr int16 kRequestExtensionTooLong = -6035;    // more than 5 characters
constexpr int16 kRequestNoSuchOutputFormat = -6036;  // no extension row has the format code
constexpr int16 kRequestMarkerTooLong = -6037;       // more than 3 characters
constexpr int16 kRequestBadReloadKind = -6040;
constexpr int16 kRequestBadPrefsKind = -6041;

// A setter's byte from slot k into `field`: on when not 0; nothing when the slot is null. The other
// families that set a preference byte store it this way too.
void StorePrefByte(const void* args, int32 k, PrefByte field);

// Hands the family's ops to the request frame (RegisterRequestOps); the engine's start-up calls it.
void RegisterPreferenceRequests();
