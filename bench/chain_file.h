// A file of N models as one deep chain or side by side under the root, in
// FBX 5, 6 or 7, made in the temporary folder and removed with its holder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fbx5_6/older_layout_records.h"
#include "fbx7/file_description.h"
#include "temporary_file.h"

namespace rezida::bench {

using rezida::testing::FileDescription;
using rezida::testing::R;
using rezida::testing::Rec;
using rezida::testing::S;

inline std::string ModelName(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "N%06d", i);
    return text;
}

// A file of N models, either one chain (each the child of the one before)
// or side by side under the root: FBX 5 of the older layout ("Children"
// fields), FBX 6 ("Connect" records by name) or FBX 7 ("C" records by id),
// the links written top-down.
struct ChainFile {
    std::string path;

    ChainFile(int version, int count, bool deep) {
        FileDescription file;
        if (version == 5) {
            std::vector<Rec> models;
            models.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                std::vector<Rec> fields = {R("Type", {S("Link")})};
                if (deep && i + 1 < count) {
                    fields.push_back(R("Children", {"Model::" + ModelName(i + 1)}));
                }
                models.push_back(rezida::testing::older::OldModel(ModelName(i), fields));
            }
            file = rezida::testing::older::Fbx5Older(models);
        } else if (version == 6) {
            std::vector<std::string> names;
            std::vector<Rec> objects;
            std::vector<Rec> links;
            for (int i = 0; i < count; ++i) names.push_back("Model::" + ModelName(i));
            for (int i = 0; i < count; ++i) {
                objects.push_back(rezida::testing::older::Obj("Model", names[i].c_str(), "Null"));
                const std::string parent = deep && i > 0 ? names[i - 1] : "Model::Scene";
                links.push_back(rezida::testing::older::Connect({S("OO"), names[i], parent}));
            }
            file = rezida::testing::older::OlderFile(
                {rezida::testing::older::Type("Model")}, std::move(objects),
                {rezida::testing::older::Section("Connections", std::move(links))});
        } else {
            std::vector<Rec> objects;
            std::vector<Rec> links;
            for (int i = 0; i < count; ++i) {
                objects.push_back(
                    rezida::testing::Object("Model", 100 + i, "Model::" + ModelName(i), "Null"));
                const std::int64_t parent = deep && i > 0 ? 100 + i - 1 : 0;
                links.push_back(rezida::testing::Connection(
                    "OO", {rezida::testing::L(100 + i), rezida::testing::L(parent)}));
            }
            file.records =
                rezida::testing::SceneRecords({rezida::testing::ObjectType("Model", count)},
                                              std::move(objects), std::move(links));
        }
        file.binary = true;
        path = (std::filesystem::temp_directory_path() /
                ("rezida-chain-bench-" + std::to_string(version) + "-" + std::to_string(count) +
                 (deep ? "-deep-" : "-flat-") + rezida::bench::FreshNameNumber() + ".fbx"))
                   .string();
        if (!rezida::testing::WriteFbx(path, file)) std::abort();
    }
    ~ChainFile() { std::filesystem::remove(path); }
    ChainFile(const ChainFile&) = delete;
    ChainFile& operator=(const ChainFile&) = delete;
};

}  // namespace rezida::bench
