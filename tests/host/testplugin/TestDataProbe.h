// The data probe: a test-only plug-in (loaded from "<test plug-ins>/dataprobe") that compiles the
// data-merge engine in, as the data-merge plug-in does, and lets a test open a record definition's
// data source and fetch field data through its own copy of the engine, as a merge's pull of one
// link does. Its engine starts empty: Start runs what the data-merge plug-in's start-up runs for
// the data-source engine. Its shut-down closes the sources and frees what was loaded.
#pragma once

#include "IPMUnknown.h"
#include "PMTypes.h"

#include <string>

constexpr InterfaceID IID_ITESTDATAPROBE{0x7E010C};

class ITestDataProbe : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITESTDATAPROBE;
    // Resets the run state, finds the vendor folder, loads the preferences file, allocates the
    // index-header buffer and loads the user's record definitions; the first failing status.
    virtual int16 Start() = 0;

    struct Fetched {
        int16 status = 0;      // of the open, else of the fetch
        int16 kind = 0;        // the fetch outcome kind
        std::string text;      // the fetched bytes
        int32 recordNumber = -1;
    };
    // Opens (or refreshes) the data source of the named definition without alerts, taking its
    // stored data file (`databaseFullPath`) when it has no index yet, then fetches field `field` of
    // the record with key `key` (when `recordNumber` is below 0) or of record `recordNumber`.
    virtual Fetched Fetch(const std::string& definition, const std::string& key, int32 recordNumber,
                          const std::string& field) = 0;
    // The named definition's index path (`databasePath`); empty when it is not in the set.
    virtual std::string IndexPath(const std::string& definition) = 0;
    // Closes every open source, as the end of a merge does.
    virtual void CloseSources() = 0;
};
