// A host document file taken apart (see docs/host.md, "the document file"): the objects and, per
// object, the stored forms of its implementations. Tests change one form and put the file together
// again with every length and the checksum right, so that only the host's checks of the changed
// form can refuse it.
#pragma once

#include "IPMStream.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace testing_helpers {

// The checksum that ends every host file: CRC-32 (IEEE), written independently of the host's own.
inline uint32 HostFileCrc32(const uint8* data, size_t size) {
    // The register starts with all bits set and is inverted on return, as the standard asks, so an
    // empty input gives 0 and the nine characters "123456789" give 0xCBF43926.
    uint32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Each step shifts out the low bit. Subtracting that bit from zero gives a mask of all
        // ones or all zeros, so the polynomial is mixed in just when the bit was 1.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Parse takes the file apart on construction, Form and RemoveForm edit the pieces in memory, and
// Bytes or Write builds a new file from them. Lengths, counts and the checksum are not kept
// between the two but worked out again in Bytes, so a form may grow or shrink freely. Check
// IsSound before relying on the pieces.
class DocumentFile {
public:
    explicit DocumentFile(const std::vector<uint8>& file) { Parse(file); }
    // A path that cannot be opened yields no bytes, which Parse leaves as an unsound, empty file.
    // Binary mode keeps the "\r\n" of the magic from being translated.
    explicit DocumentFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        Parse(std::vector<uint8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    // Whether the file came apart into objects and forms with nothing left over.
    bool IsSound() const { return fSound; }

    // The reference points into this object, so resizing or overwriting the form changes what
    // Bytes writes. A RemoveForm on the same object may invalidate it.
    std::vector<uint8>& Form(UID uid, uint32 impl) {
        for (Object& o : fObjects) {
            if (o.uid != uid.Get()) continue;
            for (auto& [id, form] : o.forms) {
                if (id == impl) return form;
            }
        }
        ADD_FAILURE() << "object " << uid.Get() << " has no form of implementation 0x" << std::hex << impl;
        // After the failure is recorded the test still runs on, so the caller needs a real vector
        // to refer to. It belongs to no object, and edits to it do not reach the file.
        static std::vector<uint8> none;
        return none;
    }
    std::vector<uint8>& Form(UID uid, ImplementationID impl) { return Form(uid, impl.Get()); }
    // Leaves the object's data of one implementation out of the file.
    void RemoveForm(UID uid, uint32 impl) {
        for (Object& o : fObjects) {
            if (o.uid != uid.Get()) continue;
            for (auto it = o.forms.begin(); it != o.forms.end(); ++it) {
                if (it->first == impl) {
                    o.forms.erase(it);
                    return;
                }
            }
        }
        ADD_FAILURE() << "object " << uid.Get() << " has no form of implementation 0x" << std::hex << impl;
    }

    // The header and the objects go out in the order Parse read them.
    std::vector<uint8> Bytes() const {
        MemoryWriteStream s;
        s.SetByteOrder(IPMStream::ByteOrder::kBigEndian);
        s.XferBytes(const_cast<char*>("PMHDOC\r\n"), 8);
        // The stream's Xfer calls take their argument by reference, for reading and writing alike,
        // so this const method hands them copies.
        uint32 version = fVersion, next = fNext, root = fRoot;
        int32 count = static_cast<int32>(fObjects.size());
        s.XferUInt32(version);
        s.XferUInt32(next);
        s.XferUInt32(root);
        s.XferInt32(count);
        for (const Object& o : fObjects) {
            // The length stands before the body, so the body is built in a stream of its own
            // first. An object with one form of 10 bytes has a body of 4 + 4 + 4 + 10 = 22 bytes,
            // and 34 with its UID, class and length.
            MemoryWriteStream body;
            body.SetByteOrder(IPMStream::ByteOrder::kBigEndian);
            int32 impls = static_cast<int32>(o.forms.size());
            body.XferInt32(impls);
            for (const auto& [id, form] : o.forms) {
                uint32 implID = id;
                int32 size = static_cast<int32>(form.size());
                body.XferUInt32(implID);
                body.XferInt32(size);
                body.XferBytes(const_cast<uint8*>(form.data()), form.size());
            }
            uint32 uid = o.uid, cls = o.cls;
            int32 length = static_cast<int32>(body.GetData().size());
            s.XferUInt32(uid);
            s.XferUInt32(cls);
            s.XferInt32(length);
            s.XferBytes(const_cast<uint8*>(body.GetData().data()), body.GetData().size());
        }
        // Computed before it is appended, over everything so far including the magic.
        uint32 crc = HostFileCrc32(s.GetData().data(), s.GetData().size());
        s.XferUInt32(crc);
        return s.GetData();
    }
    void Write(const std::string& path) const {
        const std::vector<uint8> bytes = Bytes();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    // Forms stay a list of pairs in file order, not a sorted map, so editing one leaves the order
    // of the others as it was.
    struct Object {
        uint32 uid = 0, cls = 0;
        std::vector<std::pair<uint32, std::vector<uint8>>> forms;
    };

    void Parse(const std::vector<uint8>& bytes) {
        // The magic takes 8 bytes and the checksum 4. Anything shorter would make the size passed
        // to the stream wrap around.
        if (bytes.size() < 12) return;
        MemoryReadStream s(bytes.data() + 8, bytes.size() - 12);  // past the magic, before the CRC
        s.SetByteOrder(IPMStream::ByteOrder::kBigEndian);
        s.XferUInt32(fVersion);
        s.XferUInt32(fNext);
        s.XferUInt32(fRoot);
        int32 count = 0;
        s.XferInt32(count);
        for (int32 i = 0; i < count && s.GetError() == kSuccess; ++i) {
            Object o;
            int32 length = 0, impls = 0;
            s.XferUInt32(o.uid);
            s.XferUInt32(o.cls);
            // Read to step past it: the walk goes by the form count and each form's own size.
            s.XferInt32(length);
            s.XferInt32(impls);
            for (int32 k = 0; k < impls && s.GetError() == kSuccess; ++k) {
                uint32 id = 0;
                int32 size = 0;
                s.XferUInt32(id);
                s.XferInt32(size);
                // Checked before the vector is made, so a damaged size cannot ask for a huge or
                // negative allocation.
                if (size < 0 || static_cast<uint64>(size) > s.Remaining()) break;
                std::vector<uint8> form(static_cast<size_t>(size));
                s.XferBytes(form.data(), form.size());
                o.forms.emplace_back(id, std::move(form));
            }
            fObjects.push_back(std::move(o));
        }
        // Bytes left over count against the file as much as a failed read does.
        fSound = s.GetError() == kSuccess && s.Remaining() == 0;
    }

    uint32 fVersion = 0, fNext = 0, fRoot = 0;
    std::vector<Object> fObjects;
    bool fSound = false;
};

}  // namespace testing_helpers
