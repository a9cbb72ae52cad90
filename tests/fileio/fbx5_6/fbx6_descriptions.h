// Files of the FBX 6 layout described as trees of records and written with
// the project's own codec (version 6100, ASCII or binary): the FBX 6
// reader's tests and the seeds of its fuzz target are made from them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "file_description.h"

namespace rezida::testing {

// Lists as FBX 6 writes them: one plain value per number.
inline std::vector<Value> Ds(std::initializer_list<double> values) {
    // The range constructor turns each number into a Value of its own, so three numbers give a
    // record three values. Passing a vector of numbers as one Value instead writes a single array
    // value.
    return std::vector<Value>(values.begin(), values.end());
}
inline std::vector<Value> Is(std::initializer_list<std::int32_t> values) {
    return std::vector<Value>(values.begin(), values.end());
}

// The fields of a triangle on a base of `points` points at the origin and
// `shapes` empty "Shape" fields named <prefix>S0, <prefix>S1 ...
inline std::vector<Rec> EmptyShapesOnABase(int points, int shapes, const std::string& prefix) {
    // The last index of a polygon is stored as -(index + 1), so {0, 1, -3} is the triangle 0, 1, 2
    // and `points` must be at least 3 for it to be valid. Each point takes three zeros: 4 points
    // give 12 values.
    std::vector<Rec> fields = {R("Vertices", std::vector<Value>(3 * points, Value(0.0))),
                               R("PolygonVertexIndex", Is({0, 1, -3}))};
    for (int i = 0; i < shapes; ++i) {
        fields.push_back(
            R("Shape", {S((prefix + "S" + std::to_string(i)).c_str())}, {R("Version", {I(100)})}));
    }
    return fields;
}

// A "Property" record of a "Properties60" block: name, type, flag letters,
// then the values.
inline Rec Prop(const char* name, const char* type, const char* flags,
                std::vector<Value> values = {}) {
    // The three strings always come first, so the property's own values begin at the fourth place.
    // Prop("Opacity", "double", "", {D(0.25)}) gives "Opacity", "double", "", 0.25.
    std::vector<Value> all = {S(name), S(type), S(flags)};
    all.insert(all.end(), values.begin(), values.end());
    return R("Property", std::move(all));
}
inline Rec Props60(std::vector<Rec> records) {
    Rec block = R("Properties60", {}, std::move(records));
    // The flag is set whatever the list holds, so a Properties60 without records is still marked
    // as a block.
    block.block = true;
    return block;
}
// An object record of "Objects": full name ("Model::Cube"), subtype, then
// extra values (a reference), and its block.
inline Rec Obj(const char* type, const char* fullName, const char* subtype,
               std::vector<Rec> children, std::vector<Value> extra = {}) {
    // Extra values follow the name and subtype. A reference thus becomes "Model::Copy", "Null",
    // "ReferenceTo", "Mine".
    std::vector<Value> values = {S(fullName), S(subtype)};
    values.insert(values.end(), extra.begin(), extra.end());
    Rec record = R(type, std::move(values), std::move(children));
    // Objects are often described with no children at all, such as "Model::Local" below, and the
    // flag marks them as blocks too.
    record.block = true;
    return record;
}
// An "ObjectType" of "Definitions" with a count of 1 and its templates.
inline Rec Type(const char* name, std::vector<Rec> templates = {}) {
    // Count goes in before the templates and stays 1 however many objects of the type a
    // description holds.
    std::vector<Rec> children = {R("Count", {I(1)})};
    children.insert(children.end(), templates.begin(), templates.end());
    return R("ObjectType", {S(name)}, std::move(children));
}
// A "Document" level of a reference with what it holds.
inline Rec Document(const char* name, std::vector<Rec> inside = {R("Leaf", {I(1)})}) {
    // The default child gives the innermost level something to hold: Document("A",
    // {Document("B")}) is A around B around a Leaf.
    return R("Document", {S(name)}, std::move(inside));
}

// A file of other top-level records, "Definitions" and "Objects".
inline FileDescription Fbx6(std::vector<Rec> types, std::vector<Rec> objects,
                            std::vector<Rec> others = {}) {
    // The records are written as `others`, then Definitions, then Objects. Whatever is passed in
    // `others`, such as Connections or Takes, therefore comes before the objects it names. The
    // form and password are left as FileDescription sets them, and callers change them on the
    // result.
    FileDescription fileDesc;
    fileDesc.version = 6100;
    std::vector<Rec> definitions = {R("Version", {I(100)})};
    definitions.insert(definitions.end(), types.begin(), types.end());
    fileDesc.records = std::move(others);
    fileDesc.records.push_back(R("Definitions", {}, std::move(definitions)));
    Rec block = R("Objects", {}, std::move(objects));
    block.block = true;
    fileDesc.records.push_back(std::move(block));
    return fileDesc;
}

// Files for the FBX 6 fuzz target to start from, each under 4 KiB, with a
// name: a scene of templates, models of every attribute kind and property
// records of each sort, one with references, one of shading and media
// sections with embedded content, a mesh with its deformers, one of
// surfaces, and one locked by a password.
inline std::vector<std::pair<std::string, FileDescription>> SampleScenesV6() {
    // The number 5 is the total size of the bytes below, "abc" and "de", 3 + 2, so it must change
    // with them. Prop makes a record without children, which is why the children and the block
    // flag are added by hand.
    Rec blob = Prop("Bytes", "Blob", "", {I(5)});
    blob.children = {R("BinaryData", {Raw{"abc"}}), R("BinaryData", {Raw{"de"}})};
    blob.block = true;
    const Rec nodeTemplate =
        R("PropertyTemplate", {S("FbxNode")},
          {Props60({Prop("Visibility", "Visibility", "A", {D(1.0)})})});
    // The records vary in shape on purpose: attributes given as plain fields, a lamp that only
    // names a shared attribute, properties with a sub-name after '|', and a constraint of the
    // unknown subtype "Mystery". The switcher names the camera "Model::Producer Top", so those two
    // names have to agree.
    const FileDescription scene = Fbx6(
        {Type("Model", {nodeTemplate}), Type("Material"), Type("Constraint")},
        {Obj("Model", "Model::Nul", "Null",
             {R("Properties", {}, {R("Size", {D(3.0)})}),
              Props60({Prop("Lcl Translation", "Lcl Translation", "A+", {D(1), D(2), D(3)}),
                       Prop("Mode", "enum", "U", {I(1), S("a~b")}),
                       Prop("Group|Child", "int", "", {I(4)}), blob})}),
         Obj("Model", "Model::Bone", "LimbNode", {R("Size", {D(0.5)}), R("Version", {I(232)})}),
         Obj("Model", "Model::Lamp", "Light",
             {R("LightTypeVersion", {I(202)}), R("ConeAngle", {D(30.0)})}),
         Obj("Model", "Model::Lamp2", "Light",
             {R("NodeAttributeName", {S("NodeAttribute::Shared")})}),
         Obj("Model", "Model::Producer Top", "Camera",
             {R("Position", {D(0), D(10), D(0)}), R("Up", {D(0), D(0), D(-1)}),
              R("LookAt", {D(0), D(0), D(0)})}),
         Obj("Model", "Model::Camera Switcher", "CameraSwitcher",
             {R("CameraId", {I(1)}), R("CameraIndexName", {S("Model::Producer Top")})}),
         Obj("Model", "Model::Mark", "IKEffector", {R("IKReachTranslation", {D(50.0)})}),
         Obj("Model", "Model::Name_ncl1_2_ncl2_lu1", "Null", {}),
         Obj("Material", "Material::Red", "",
             {Props60({Prop("Shininess", "double", "", {D(7.0)})})}),
         Obj("Constraint", "Constraint::Odd", "Mystery", {})},
        {R("FBXHeaderVersion", {I(1003)})});
    std::vector<std::pair<std::string, FileDescription>> samples;
    // The description is constant, so each round changes a copy. The name's ending is chosen from
    // the same flag and always tells the form.
    for (const bool binary : {true, false}) {
        FileDescription copy = scene;
        copy.binary = binary;
        samples.emplace_back(binary ? "scene_6100_binary" : "scene_6100_ascii", copy);
    }

    // The names tie the records together. "Copy" refers to "Mine", the internal reference whose
    // Object is "Model::Local". "Far" is external and walks the levels A and B, the same ones
    // listed under FilePathUrl. Renaming one side alone breaks the link.
    FileDescription referenced = Fbx6(
        {Type("Model")},
        {Obj("Model", "Model::Local", "Null", {}),
         Obj("Model", "Model::Copy", "Null", {}, {S("ReferenceTo"), S("Mine")})},
        {R("Document", {}, {R("Name", {S("Doc")})}),
         R("References", {},
           {R("FilePathUrl", {S("other.fbx")},
              {R("ObjectType", {S("Scene")}), Document("A", {Document("B")})}),
            R("Reference", {S("Mine"), S("Internal")},
              {R("Object", {S("Model::Local")}), Document("Here")}),
            R("Reference", {S("Far"), S("External")},
              {R("Object", {S("Model::Cube")}), Document("A", {Document("B")})})})});
    for (const bool binary : {true, false}) {
        // The flag is changed in place, which is sound because emplace_back copies the
        // description: the binary sample already stored does not change when the second round sets
        // false.
        referenced.binary = binary;
        samples.emplace_back(binary ? "references_6100_binary" : "references_6100_ascii",
                             referenced);
    }

    // Material version 101 with an Opacity selects the conversion of older materials. The
    // texture's Media names the Video object of this same description, and the video, the binding
    // table and the container carry their content as raw bytes inside the file.
    const FileDescription shading = Fbx6(
        {Type("Material"), Type("Texture"), Type("LayeredTexture"), Type("Video"),
         Type("Thumbnail"), Type("Implementation"), Type("BindingTable"), Type("Container"),
         Type("Cache")},
        {Obj("Material", "Material::Old", "Phong",
             {R("Version", {I(101)}), Props60({Prop("Opacity", "double", "", {D(0.25)})})}),
         Obj("Texture", "Texture::Tex", "",
             {R("FileName", {S("/x/a.png")}), R("RelativeFilename", {S("a.png")}),
              R("Media", {S("Video::Clip")}), R("ModelUVTranslation", {D(0.5), D(1)}),
              R("Cropping", {I(1), I(2), I(3), I(4)})}),
         Obj("LayeredTexture", "LayeredTexture::Layers", "", {R("BlendModes", {I(1), I(31)})}),
         Obj("Video", "Video::Clip", "Clip",
             {Props60({Prop("Path", "KString", "", {S("C:/x/a.png")})}), R("Version", {I(101)}),
              R("RelativeFilename", {S("a.png")}), R("Content", {Raw{"PNG"}})}),
         Obj("Thumbnail", "Thumbnail::Small", "",
             {R("Size", {I(64)}), R("ImageData", {I(1), I(2)})}),
         Obj("Implementation", "Implementation::Impl", "", {R("Version", {I(100)})}),
         Obj("BindingTable", "BindingTable::Table", "",
             {R("Entry", {S("Maya|Diffuse"), S("FbxPropertyEntry"), S("d"), S("FbxSemanticEntry")}),
              R("File", {}, {R("Filename", {S("a.fx")}), R("Content", {Raw{"FX"}})})}),
         Obj("Container", "Container::Box", "",
             {Props60({Prop("templateName", "KString", "", {S("lib.box")})}),
              R("Content", {Raw{"<templates/>"}})}),
         Obj("Cache", "Cache::Anim", "",
             {Props60({Prop("CacheFileName", "KString", "", {S("anim.pc2")})})})});
    for (const bool binary : {true, false}) {
        FileDescription copy = shading;
        copy.binary = binary;
        samples.emplace_back(binary ? "shading_6100_binary" : "shading_6100_ascii", copy);
    }

    // A mesh with layer elements, a link and a shape beside deformer
    // sections, and NURBS, curve and patch sections.
    const auto element = [](const char* field, std::vector<Rec> data) {
        // The three leading fields are the same for each element. "ByPolygonVertex" with
        // "IndexToDirect" means one index per polygon corner into the data list, so the quad below
        // needs four indices per element.
        std::vector<Rec> children = {R("Version", {I(101)}),
                                     R("MappingInformationType", {S("ByPolygonVertex")}),
                                     R("ReferenceInformationType", {S("IndexToDirect")})};
        children.insert(children.end(), data.begin(), data.end());
        return R(field, {I(0)}, std::move(children));
    };
    // TypedIndex 0 points at the element of that type whose first value is 0, the number that
    // `element` writes.
    const auto entry = [](const char* type) {
        return R("LayerElement", {}, {R("Type", {S(type)}), R("TypedIndex", {I(0)})});
    };
    // Twelve numbers make four points, and {0, 1, 2, -4} closes the quad with point 3, since -4 =
    // -(3 + 1). The four normal indices all pick the single normal; the UV indices 0, 1, 1, 0 pick
    // from two pairs. Link and Cluster need as many weights as indices, the Shape needs three
    // numbers per index, and Transform is a 4 x 4 identity matrix.
    const FileDescription mesh = Fbx6(
        {Type("Model"), Type("Deformer")},
        {Obj("Model", "Model::Quad", "Mesh",
             {R("Vertices", Ds({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0})),
              R("PolygonVertexIndex", Is({0, 1, 2, -4})),
              element("LayerElementNormal", {R("Normals", Ds({0, 0, 1})),
                                             R("NormalsIndex", Is({0, 0, 0, 0}))}),
              element("LayerElementUV", {R("UV", Ds({0, 0, 1, 1})),
                                         R("UVIndex", Is({0, 1, 1, 0}))}),
              element("LayerElementTexture", {R("BlendMode", {S("Screen\t")}),
                                              R("TextureId", Is({0, 0, 0, 0}))}),
              R("Layer", {I(0)},
                {entry("LayerElementNormal"), entry("LayerElementUV"),
                 entry("LayerElementTexture"), entry("LayerElementMaterial")}),
              R("Link", {S("Model::Bone")},
                {R("Indexes", Is({0, 1})), R("Weights", Ds({0.5, 0.5}))}),
              R("Shape", {S("Face.Smile")},
                {R("Indexes", Is({2})), R("Vertices", Ds({0, 0, 1}))})}),
         Obj("Deformer", "Deformer::Skin", "Skin", {R("Link_DeformAcuracy", {D(50.0)})}),
         Obj("Deformer", "SubDeformer::Cluster", "Cluster",
             {R("Indexes", Is({0})), R("Weights", Ds({1})),
              R("Transform", Ds({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}))})});
    // The list lengths follow from the other fields. The surface has 2 x 2 points of four numbers,
    // the last being the weight, 16 in all. The curve has 2 such points, 8 numbers, and its knots
    // number points plus order, 2 + 2 = 4. The patch has 1 x 1 point of three numbers.
    const FileDescription surfaces = Fbx6(
        {Type("Geometry")},
        {Obj("Geometry", "Geometry::Surface", "Nurb",
             {R("NurbOrder", {I(2), I(2)}), R("Form", {S("Open"), S("Open")}),
              R("Dimensions", {I(2), I(2)}),
              R("Points", Ds({0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1}))}),
         Obj("Geometry", "Geometry::Curve", "NurbsCurve",
             {R("Order", {I(2)}), R("Form", {S("Open")}),
              R("Points", Ds({0, 0, 0, 1, 1, 0, 0, 1})),
              R("KnotVector", Ds({0, 0, 1, 1}))}),
         Obj("Geometry", "Geometry::Patch", "Patch",
             {R("PatchType", {S("Bezier"), S("Bezier")}), R("Dimensions", {I(1), I(1)}),
              R("Points", Ds({0, 0, 0}))})});
    for (const bool binary : {true, false}) {
        // The first pair spells out its type because the element type of the list is deduced from
        // it; the bare braces of the second are then converted. Pointers avoid copying a
        // description before the copy that is changed.
        for (const auto& [name, description] : {std::pair{"mesh", &mesh}, {"surfaces", &surfaces}}) {
            FileDescription copy = *description;
            copy.binary = binary;
            samples.emplace_back(std::string(name) + (binary ? "_6100_binary" : "_6100_ascii"),
                                 copy);
        }
    }

    // A take with transform and layer channels, a time warp, a switcher and
    // producer camera models for the fix-ups, and a cycle of "OO" links.
    const auto channel = [](const char* name, std::vector<Rec> children) {
        // Channels nest: Transform holds T, which holds X, Y and Z, and each level is marked as a
        // block by this one helper.
        Rec record = R("Channel", {S(name)}, std::move(children));
        record.block = true;
        return record;
    };
    // A key here is three values: time, value and the letter 'L'. KeyCount 2 therefore goes with
    // six values in Key, and must be raised together with them. The second time equals the end of
    // the take's LocalTime, so the keys span the whole take.
    const std::vector<Rec> keys = {R("Default", {D(0)}), R("KeyVer", {I(4005)}),
                                   R("KeyCount", {I(2)}),
                                   R("Key", {L(0), D(1), Value(char('L')), L(46186158000), D(2),
                                             Value(char('L'))})};
    // "Current" must name the Take below, "Walk", and the Model record inside the take finds its
    // object by the full name "Model::A". The time warp and the three translation channels share
    // the same keys.
    FileDescription takes = Fbx6(
        {Type("Model")},
        {Obj("Model", "Model::A", "Null", {}), Obj("Model", "Model::B", "Null", {}),
         Obj("Model", "Model::Producer Top", "Camera", {R("Position", {D(0), D(9), D(0)})}),
         Obj("Model", "Model::Camera Switcher", "CameraSwitcher",
             {R("CameraIndexName", {S("Producer Top")})}),
         Obj("Model", "Model::Lamp", "Light",
             {Props60({Prop("HotSpot", "Number", "AN", {D(20)})})})},
        {R("Connections", {},
           {R("Connect", {S("OO"), S("Model::A"), S("Model::B")}),
            R("Connect", {S("OO"), S("Model::B"), S("Model::A")})}),
         R("Takes", {},
           {R("Current", {S("Walk")}),
            R("Take", {S("Walk")},
              {R("LocalTime", {L(0), L(46186158000)}),
               R("TimeWarps", {}, {R("TW", {I(1)}, {channel("Warp", keys)})}),
               R("Model", {S("Model::A")},
                 {channel("Transform",
                          {channel("T", {channel("X", keys), channel("Y", keys),
                                         channel("Z", keys)})})})})})});
    // As with the references, the flag is switched in place and each stored sample is a copy.
    for (const bool binary : {true, false}) {
        takes.binary = binary;
        samples.emplace_back(binary ? "takes_6100_binary" : "takes_6100_ascii", takes);
    }

    FileDescription locked = Fbx6({Type("Model")}, {Obj("Model", "Model::Only", "Null", {})});
    // The password is set after Fbx6, which takes none. The form is not set here either, so the
    // "binary" in the name relies on FileDescription's default.
    locked.password = "secret";
    samples.emplace_back("locked_6100_binary", locked);
    // The list holds 13 samples, six pairs of binary and ASCII and the locked one. Their names are
    // all different, which a caller needs if it uses them as file names.
    return samples;
}

}  // namespace rezida::testing
