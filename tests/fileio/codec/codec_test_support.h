// Opening helpers shared by the codec tests.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/record_builder.h"
#include "fileio/codec/file_codec.h"
#include "foundation/memory/memory_hooks.h"
#include "support/test_data.h"

namespace rezida::testing {

inline Bytes ReadFixture(const std::string& relative) {
    std::ifstream in(TestDataPath(relative), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The codec reads the bytes in place: they must outlive the open file.
inline bool OpenBytes(FbxFileCodec& codec, const Bytes& bytes, bool open_first_section = true,
                      FbxFileHeaderRecord* header = nullptr) {
    codec.SetFbx7Mode(true);
    return codec.OpenMemoryForRead(bytes.data(), bytes.size(), nullptr, false,
                                   open_first_section, header);
}
bool OpenBytes(FbxFileCodec&, Bytes&&, bool = true, FbxFileHeaderRecord* = nullptr) = delete;

// A "FBXHeaderExtension" record of header version 1003; "EncryptionType"
// only when `encryption` is not negative.
inline Node HeaderExtensionNode(FileBuilder& builder, int version, int encryption = -1) {
    Node extension{"FBXHeaderExtension", builder.NewProps(), {}};
    Node header_version{"FBXHeaderVersion", builder.NewProps(), {}};
    header_version.props.I(1003);
    Node fbx_version{"FBXVersion", builder.NewProps(), {}};
    fbx_version.props.I(version);
    Node creator{"Creator", builder.NewProps(), {}};
    creator.props.S("test builder");
    extension.children = {header_version, fbx_version, creator};
    if (encryption >= 0) {
        Node type{"EncryptionType", builder.NewProps(), {}};
        type.props.I(encryption);
        extension.children.push_back(type);
    }
    return extension;
}

// The identity of a section written at `time`, through the codec's chains.
inline void SectionIdentity(const std::string& time, unsigned char value[16],
                            unsigned char block[16]) {
    FbxFileCodec helper(nullptr);
    helper.ParseCreationTime(time.c_str());
    helper.IdentityValue(value);
    helper.ComputeIdentityBlock(block);
}

}  // namespace rezida::testing
