#include "fileio/fields/embedded_media.h"

#include <cstring>

#include "fileio/codec/file_codec.h"
#include "fileio/import/io_settings.h"
#include "foundation/containers/dyn_array.h"
#include "foundation/files/file_system.h"
#include "foundation/strings/path_util.h"
#include "geometry/cache/cache.h"
#include "object/objects/object.h"
#include "object/properties/property_ref.h"
#include "platform/path_form.h"
#include "scene/documents/container.h"
#include "shading/textures/video.h"

namespace rezida {

namespace {

constexpr const char kExtractOption[] = "Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData";
constexpr const char kExtractFolderOption[] = "Import|IncludeGrp|EmbedTexture|ExtractFolder";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The folder, a separator unless it ends with one, and the name.
FbxCharString JoinPath(const FbxCharString& folder, const FbxCharString& name) {
    return FbxFileCodec::EnsureTrailingSeparator(folder.Text()).Concat(name);
}

// "a.b.c" names the folders a and b of the templates folder and the file
// "c.template"; every part must be a plain base name, or the name makes
// nothing.
bool TemplateFileName(const FbxCharString& name, FbxCharString& fileName) {
    const int count = name.CountTokens(".");
    if (count <= 0 || name.CharAt(0) == '.' || name.CharAt(name.Length() - 1) == '.') return false;
    int position = 0;
    FbxCharString part;
    for (int i = 0; i < count; ++i) {
        part = name.NextToken(".", position);
        FbxCharString plain;
        if (!FbxFileCodec::PlainFileName(part.Text(), plain) || !plain.Equals(part)) return false;
    }
    // Tokens skip empty parts: "a..b" is no name of parts.
    if (name.FindText("..") >= 0) return false;
    fileName = part.ConcatText(".template");
    return true;
}

// One template's content, begun by the caller, into the templates folder of
// its name; the field is ended.
bool ExtractTemplate(FbxFileCodec& codec, const FbxCharString& name, FbxCharString* folder,
                     FbxCharString* fileName) {
    bool extracted = false;
    if (TemplateFileName(name, *fileName)) {
        *folder = codec.TemplatesFolderPath(name.Text(), true);
        FbxCharString written = *fileName;
        FbxCharString relative;
        extracted = !folder->IsBlank() &&
                    codec.ExtractEmbeddedFile(written, relative, folder->Text());
    } else {
        *folder = FbxCharString();
    }
    codec.EndField();
    return extracted;
}

}  // namespace

bool FbxExtractsEmbeddedData(const FbxIOSettings* settings) {
    return settings != nullptr ? settings->GetBoolOption(kExtractOption, true) : true;
}

FbxCharString FbxEmbeddedMediaFolder(FbxFileCodec& codec, const FbxIOSettings* settings) {
    const FbxCharString base =
        settings != nullptr ? settings->GetStringOption(kExtractFolderOption, "") : FbxCharString();
    return codec.MediaFolderPath(true, base.IsBlank() ? nullptr : base.Text());
}

bool FbxExtractContentField(FbxFileCodec& codec, const FbxIOSettings* settings,
                            FbxCharString& fileName, FbxCharString& relativeName) {
    const FbxCharString folder = FbxEmbeddedMediaFolder(codec, settings);
    FbxCharString extracted = fileName;
    FbxCharString extractedRelative = relativeName;
    const bool done = !folder.IsBlank() &&
                      codec.ExtractEmbeddedFile(extracted, extractedRelative, folder.Text());
    codec.EndField();
    if (!done) return false;
    fileName = extracted;
    relativeName = extractedRelative;
    return true;
}

bool FbxIsProbeablePath(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    if (IsSeparator(path[0]) && IsSeparator(path[1])) return false;
    // One pass over the parts, each looked at once: a name of many folders
    // costs its length.
    for (const char* part = path;;) {
        std::size_t length = 0;
        while (part[length] != '\0' && !IsSeparator(part[length])) ++length;
        // Empty parts, "." and ".." and a leading drive ("C:") name no device.
        const bool dots = (length == 1 && part[0] == '.') ||
                          (length == 2 && part[0] == '.' && part[1] == '.');
        const bool drive = part == path && length > 0 && part[length - 1] == ':' &&
                           std::memchr(part, ':', length - 1) == nullptr;
        if (length > 0 && !dots && !drive) {
            const FbxCharString name(part, static_cast<int>(length));
            if (!FbxPathUtil::IsConfinedName(name.Text())) return false;
        }
        if (part[length] == '\0') return true;
        part += length + 1;
    }
}

bool FbxExistsLocally(const FbxCharString& path) {
    // A path longer than the system takes names nothing: it is not walked
    // or asked about. A share name reaches out to another machine, a device
    // name opens the device: neither is probed.
    const char* text = path.Text();
    return platform::PathLengthFits(text, std::strlen(text)) && FbxIsProbeablePath(text) &&
           FbxFileSystem::Exists(text);
}

FbxCharString FbxFoundBesideFile(FbxFileCodec& codec, const FbxIOSettings* settings,
                                 const FbxCharString& fileName,
                                 const FbxCharString& relativeName) {
    if (!FbxExtractsEmbeddedData(settings) || FbxExistsLocally(fileName)) return fileName;
    if (relativeName.IsBlank()) return fileName;
    const FbxCharString candidate =
        FbxPathUtil::Clean(codec.AbsolutePathInFileFolder(relativeName.Text()));
    if (candidate.IsBlank() || !FbxExistsLocally(candidate) ||
        FbxPathUtil::FolderExists(candidate.Text())) {
        return fileName;
    }
    return candidate;
}

void FbxExtractPrecompContent(FbxFileCodec& codec, const FbxIOSettings* settings,
                              const FbxObject& camera) {
    if (!FbxExtractsEmbeddedData(settings)) return;
    FbxCharString fileName = camera.PropertyByName("PrecompFileName").GetString();
    FbxCharString relativeName = camera.PropertyByName("RelativePrecompFileName").GetString();
    if (fileName.IsBlank() || relativeName.IsBlank()) return;
    if (codec.BeginField("PrecompFileContent")) {
        (void)FbxExtractContentField(codec, settings, fileName, relativeName);
    }
}

void FbxReadVideoFlags(FbxFileCodec& codec, FbxVideo& video) {
    video.SetUseMipMap(codec.ReadIntFlagField("UseMipMap", false));
    if (codec.ReadIntField("Version", 0) > 100) {
        video.SetOriginalFormat(codec.ReadIntFlagField("OriginalFormat", video.OriginalFormat()));
        video.SetOriginalFilename(
            codec.ReadStringField("OriginalFilename", video.OriginalFilename()));
    }
}

FbxCharString FbxPlaceVideoFile(FbxFileCodec& codec, const FbxIOSettings* settings,
                                FbxVideo& video, FbxCharString fileName,
                                FbxCharString relativeName, FbxMediaRule rule) {
    const bool relink = rule == FbxMediaRule::kExtractFolderAndRelink;
    if (FbxExtractsEmbeddedData(settings) && codec.BeginField("Content")) {
        // On failure both names stay as read.
        (void)FbxExtractContentField(codec, relink ? settings : nullptr, fileName, relativeName);
    }
    (void)video.SetFileName(fileName.Text());
    (void)video.SetRelativeFileName(relativeName.Text());
    if (!relink) return video.FileName();
    const FbxCharString found = FbxFoundBesideFile(codec, settings, video.FileName(), relativeName);
    if (!found.Equals(video.FileName())) (void)video.SetFileName(found.Text());
    return video.FileName();
}

bool FbxExtractContainerTemplates(FbxFileCodec& codec, FbxContainer& container,
                                  FbxCharString* templatePath) {
    if (!codec.BeginField("Content")) return true;
    const FbxCharString templateName =
        container.Property(FbxContainer::Prop::kTemplateName).GetString();
    FbxCharString folder;
    FbxCharString fileName;
    bool result = ExtractTemplate(codec, templateName, &folder, &fileName);
    if (folder.IsBlank()) return result;
    if (templatePath != nullptr) *templatePath = JoinPath(folder, fileName);
    FbxContainerTemplate* containerTemplate = container.Template();
    if (containerTemplate == nullptr) return result;
    FbxDynArray<FbxCharString*> extends;
    // The template is read from the folder it was written to, never beyond.
    containerTemplate->ReadTemplateFile(folder.Text(), fileName.Text(), extends);
    for (const FbxCharString* name : extends) {
        if (!codec.BeginField("Content")) break;
        FbxCharString extendsFolder;
        FbxCharString extendsFile;
        result = ExtractTemplate(codec, *name, &extendsFolder, &extendsFile);
    }
    extends.DeleteAll();
    return result;
}

void FbxRelinkCache(FbxFileCodec& codec, FbxCache& cache) {
    // Cache names come from the file: they resolve inside the model's folder
    // only, whatever machine wrote them. A file read from a stream confines
    // them to the current folder.
    const FbxCharString folder =
        codec.FileFolder().IsBlank() ? FbxPathUtil::CurrentFolder() : codec.FileFolder();
    cache.StoreModelFolder(folder.Text());
    FbxCharString relative;
    FbxCharString absolute;
    cache.FileNames(relative, absolute);
    // An absolute name elsewhere counts as missing: only the copy beside the
    // model is looked for then.
    const FbxCharString cleaned = FbxPathUtil::Clean(absolute.Text());
    if (FbxPathUtil::IsBelow(folder.Text(), cleaned.Text()) && FbxExistsLocally(cleaned)) return;
    if (relative.IsBlank()) return;
    const FbxCharString candidate = FbxPathUtil::Clean(JoinPath(folder, relative).Text());
    if (!candidate.IsBlank() && FbxExistsLocally(candidate)) {
        cache.StoreFileNames(relative.Text(), candidate.Text());
    }
}

}  // namespace rezida
