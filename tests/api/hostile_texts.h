// ASCII files shaped as an attacker would shape them against a load (counts
// that would size gigabytes, shapes whose reading cost once grew faster
// than the file), and ordinary content to set beside them. The hostile-file
// tests write them small into their scratch folder, the benchmark of the
// hostile cases at full size into the temporary folder, the import fuzz
// targets' seed writers at a fuzz input's size.
#pragma once

#include <cstdint>
#include <string>

namespace rezida::testing::hostile {

inline constexpr char kFbx7Header[] =
    "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n"
    "\tFBXVersion: 7400\n}\n";

// The value after a comma, unless it is the list's first.
inline void AppendListed(std::string& list, std::int64_t value) {
    if (!list.empty()) list += ',';
    list += std::to_string(value);
}

// FBX 7 "Definitions" of one object type with `count` objects.
inline std::string Definitions(const char* type, int count) {
    return "Definitions:  {\n\tVersion: 100\n\tObjectType: \"" + std::string(type) +
           "\" {\n\t\tCount: " + std::to_string(count) + "\n\t}\n}\n";
}

// A top block of `count` distinct field names, in descending order or not.
inline std::string FieldNames(int count, bool descending) {
    std::string text = kFbx7Header;
    for (int k = 0; k < count; ++k) {
        // Appended piece by piece: GCC 12 at -O3 takes `"N" + std::to_string(...)`
        // for an overlapping copy (-Wrestrict) that cannot happen.
        text += 'N';
        text += std::to_string(1000000 + (descending ? count - 1 - k : k));
        text += ": 1\n";
    }
    return text;
}

// A NURBS curve and a NURBS surface of the order given, on a few points.
inline std::string Nurbs(std::int64_t order) {
    const std::string o = std::to_string(order);
    return std::string(kFbx7Header) + Definitions("Geometry", 2) +
           "Objects:  {\n\tGeometry: 10, \"Geometry::Curve\", \"NurbsCurve\" {\n\t\tOrder: " + o +
           "\n\t\tForm: \"Open\"\n\t\tPoints: *8 {\n\t\t\ta: 0,0,0,1,1,0,0,1\n\t\t}\n\t}\n"
           "\tGeometry: 11, \"Geometry::Surface\", \"NurbsSurface\" {\n\t\tNurbsSurfaceOrder: " +
           o + "," + o +
           "\n\t\tForm: \"Open\", \"Open\"\n\t\tDimensions: 1,1\n\t\tPoints: *4 {\n\t\t\ta: "
           "0,0,0,1\n\t\t}\n\t}\n}\n";
}

// Three thumbnails whose class template sizes them `size` by `size`.
inline std::string Thumbnails(int size) {
    const std::string s = std::to_string(size);
    std::string text =
        std::string(kFbx7Header) +
        "Definitions:  {\n\tVersion: 100\n\tObjectType: \"Thumbnail\" {\n"
        "\t\tCount: 3\n\t\tPropertyTemplate: \"FbxThumbnail\" {\n"
        "\t\t\tProperties70:  {\n\t\t\t\tP: \"CustomHeight\", \"int\", \"Integer\", \"\"," +
        s + "\n\t\t\t\tP: \"CustomWidth\", \"int\", \"Integer\", \"\"," + s +
        "\n\t\t\t}\n\t\t}\n\t}\n}\nObjects:  {\n";
    for (int i = 0; i < 3; ++i) {
        text += "\tThumbnail: " + std::to_string(30 + i) +
                ", \"Thumbnail::t\", \"\" {\n\t\tVersion: 100\n\t\tFormat: 1\n\t\tSize: -1\n"
                "\t\tImageEncoding: 0\n\t\tImageData: *4 {\n\t\t\ta: 1,2,3,4\n\t\t}\n\t}\n";
    }
    return text + "}\n";
}

// Empty shapes on a base of `points` points at the origin: at 200,000
// points the file is 1.2 MB, and each shape would copy the base.
inline std::string EmptyShapes(int points, int shapes) {
    std::string text =
        std::string(kFbx7Header) +
        "Definitions:  {\n\tVersion: 100\n\tObjectType: \"Model\" {\n\t\tCount: 1\n\t}\n"
        "\tObjectType: \"Geometry\" {\n\t\tCount: 1\n\t}\n\tObjectType: \"Deformer\" {\n"
        "\t\tCount: 1\n\t}\n}\nObjects:  {\n\tGeometry: 100, \"Geometry::Base\", \"Mesh\" {\n"
        "\t\tVertices: *" +
        std::to_string(3 * points) + " {\n\t\t\ta: 0";
    for (int i = 1; i < 3 * points; ++i) text += ",0";
    text +=
        "\n\t\t}\n\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n\t}\n"
        "\tModel: 1, \"Model::Base\", \"Mesh\" {\n\t}\n"
        "\tDeformer: 30, \"Deformer::Face\", \"BlendShape\" {\n\t}\n";
    std::string links = "Connections:  {\n\tC: \"OO\",1,0\n\tC: \"OO\",100,1\n\tC: \"OO\",30,100\n";
    for (int i = 0; i < shapes; ++i) {
        const std::string shape = std::to_string(1000 + i);
        const std::string channel = std::to_string(100000 + i);
        text += "\tGeometry: " + shape + ", \"Geometry::S" + std::to_string(i) +
                "\", \"Shape\" {\n\t}\n\tDeformer: " + channel + ", \"SubDeformer::S" +
                std::to_string(i) + "\", \"BlendShapeChannel\" {\n\t}\n";
        links += "\tC: \"OO\"," + channel + ",30\n\tC: \"OO\"," + shape + "," + channel + "\n";
    }
    return text + "}\n" + links + "}\n";
}

// A curve of `count` keys; with `outOfOrder` every other key comes before
// the one it follows, so that half of them are dropped as they are read.
inline std::string CurveKeys(int count, bool outOfOrder) {
    std::string times;
    std::string values;
    for (int i = 0; i < count; ++i) {
        const int slot = !outOfOrder ? i : i > 0 ? (i % 2 == 0 ? i - 1 : i + 1) : 0;
        AppendListed(times, std::int64_t{1539538600} * slot);
        AppendListed(values, i % 13);
    }
    const std::string n = std::to_string(count);
    return std::string(kFbx7Header) + Definitions("AnimationCurve", 1) +
           "Objects:  {\n\tAnimationCurve: 200, \"AnimCurve::\", \"\" {\n\t\tDefault: 0\n"
           "\t\tKeyVer: 4009\n\t\tKeyTime: *" +
           n + " {\n\t\t\ta: " + times + "\n\t\t}\n\t\tKeyValueFloat: *" + n +
           " {\n\t\t\ta: " + values +
           "\n\t\t}\n\t\tKeyAttrFlags: *1 {\n\t\t\ta: 8456\n\t\t}\n"
           "\t\tKeyAttrDataFloat: *4 {\n\t\t\ta: 0,0,218434821,0\n\t\t}\n"
           "\t\tKeyAttrRefCount: *1 {\n\t\t\ta: " +
           n + "\n\t\t}\n\t}\n}\n";
}

// An FBX 6 file (or FBX 5 with `version` 5800) of one model and `takes`
// takes, each with `channels` distinct sibling channels under the model,
// their names sharing a long prefix.
inline std::string OlderTakes(int version, int takes, int channels) {
    const std::string v = std::to_string(version);
    std::string text = "; FBX " + v.substr(0, 1) + "." + v.substr(1, 1) +
                       ".0 project file\n"
                       "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: " +
                       v +
                       "\n}\nDefinitions:  {\n\tVersion: 100\n\tCount: 1\n"
                       "\tObjectType: \"Model\" {\n\t\tCount: 1\n\t}\n}\n"
                       "Objects:  {\n\tModel: \"Model::Bone\", \"Limb\" {\n\t}\n}\n"
                       "Takes:  {\n\tCurrent: \"Take0\"\n";
    for (int k = 0; k < takes; ++k) {
        text += "\tTake: \"Take" + std::to_string(k) +
                "\" {\n\t\tLocalTime: 0,46186158000\n\t\tModel: \"Model::Bone\" {\n";
        for (int c = 0; c < channels; ++c) {
            text += "\t\t\tChannel: \"A channel whose name shares a long prefix " +
                    std::to_string(c) + "\" {\n\t\t\t\tDefault: 1\n\t\t\t}\n";
        }
        text += "\t\t}\n\t}\n";
    }
    return text + "}\n";
}

// The header and definitions of an FBX 6 file of `models` models and
// `geometries` geometries.
inline std::string OlderHead(int models, int geometries) {
    std::string text =
        "; FBX 6.1.0 project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n"
        "\tFBXVersion: 6100\n}\nDefinitions:  {\n\tVersion: 100\n\tCount: " +
        std::to_string(models + geometries) +
        "\n\tObjectType: \"Model\" {\n\t\tCount: " + std::to_string(models) + "\n\t}\n";
    if (geometries > 0) {
        text +=
            "\tObjectType: \"Geometry\" {\n\t\tCount: " + std::to_string(geometries) + "\n\t}\n";
    }
    return text + "}\n";
}

// FBX 6 models, each the child of the one before.
inline std::string OlderModelChain(int count) {
    std::string text = OlderHead(count, 0) + "Objects:  {\n";
    std::string links = "Connections:  {\n";
    for (int i = 0; i < count; ++i) {
        const std::string name = "\"Model::N" + std::to_string(i) + "\"";
        text += "\tModel: " + name + ", \"Null\" {\n\t}\n";
        links += "\tConnect: \"OO\", " + name + ", " +
                 (i > 0 ? "\"Model::N" + std::to_string(i - 1) + "\"" : "\"Model::Scene\"") + "\n";
    }
    return text + "}\n" + links + "}\n";
}

// An FBX 6 NURBS curve of the order given, on a few points.
inline std::string OlderNurbs(std::int64_t order) {
    return OlderHead(1, 1) +
           "Objects:  {\n\tModel: \"Model::curve\", \"NurbsCurve\" {\n\t\tVersion: 232\n\t}\n"
           "\tGeometry: \"Geometry::curve\", \"NurbsCurve\" {\n\t\tType: \"NurbsCurve\"\n"
           "\t\tNurbsCurveVersion: 100\n\t\tOrder: " +
           std::to_string(order) +
           "\n\t\tDimension: 3\n\t\tForm: \"Open\"\n\t\tRational: 0\n"
           "\t\tPoints: 0,0,0,1,1,0,0,1\n\t\tKnotVector: 0,0,1,1\n\t}\n}\n"
           "Connections:  {\n\tConnect: \"OO\", \"Model::curve\", \"Model::Scene\"\n"
           "\tConnect: \"OO\", \"Geometry::curve\", \"Model::curve\"\n}\n";
}

// FBX 7 stacks and the takes that describe them, `count` of each.
inline std::string Fbx7Takes(int count) {
    std::string text =
        std::string(kFbx7Header) + Definitions("AnimationStack", count) + "Objects:  {\n";
    std::string takes = "Takes:  {\n\tCurrent: \"Take0\"\n";
    for (int i = 0; i < count; ++i) {
        const std::string name = "Take" + std::to_string(i);
        text += "\tAnimationStack: " + std::to_string(100 + i) + ", \"AnimStack::" + name +
                "\", \"\" {\n\t}\n";
        takes += "\tTake: \"" + name + "\" {\n\t\tLocalTime: 0,46186158000\n\t}\n";
    }
    return text + "}\n" + takes + "}\n";
}

// FBX 7 "Definitions" listing `count` object types, each once.
inline std::string DefinitionTypes(int count) {
    std::string text = std::string(kFbx7Header) + "Definitions:  {\n\tVersion: 100\n";
    for (int i = 0; i < count; ++i) {
        text += "\tObjectType: \"Type" + std::to_string(i) + "\" {\n\t\tCount: 1\n\t}\n";
    }
    return text + "}\n";
}

// FBX 7 models, each the child of the one before (`deep`) or all under the
// root.
inline std::string ModelChain(int count, bool deep) {
    std::string text = std::string(kFbx7Header) + Definitions("Model", count) + "Objects:  {\n";
    std::string links = "Connections:  {\n";
    for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(100 + i);
        text += "\tModel: " + id + ", \"Model::N" + std::to_string(i) + "\", \"Null\" {\n\t}\n";
        links += "\tC: \"OO\"," + id + "," + (deep && i > 0 ? std::to_string(99 + i) : "0") + "\n";
    }
    return text + "}\n" + links + "}\n";
}

// A character pose whose scene holds `count` pose nodes, node i under
// node (i - 1) / 2.
inline std::string PoseNodes(int count) {
    std::string text =
        "; FBX 7.4.0 project file\n"
        "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n"
        "Definitions:  {\n\tVersion: 100\n\tCount: 1\n"
        "\tObjectType: \"Pose\" {\n\t\tCount: 1\n\t}\n}\n"
        "Objects:  {\n\tPose: 80, \"Pose::Stance\", \"CharacterPose\" {\n"
        "\t\tPoseScene:  {\n\t\t\tNbPoseNodes: " +
        std::to_string(count) + "\n";
    for (int i = 0; i < count; ++i) {
        std::string parent("RootNode");
        if (i > 0) {
            parent.assign(1, 'N');
            parent.append(std::to_string((i - 1) / 2));
        }
        text.append("\t\t\tPoseNode:  {\n\t\t\t\tNode: \"N");
        text.append(std::to_string(i));
        text.append("\"\n\t\t\t\tParent: \"");
        text.append(parent);
        text.append("\"\n\t\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",");
        text.append(std::to_string(i % 7));
        text.append(",0,0\n\t\t\t}\n");
    }
    text += "\t\t}\n\t}\n}\n";
    return text;
}

// `count` videos embedding content under one file name.
inline std::string MediaOfOneName(int count) {
    std::string text = std::string(kFbx7Header) + Definitions("Video", count) + "Objects:  {\n";
    for (int i = 0; i < count; ++i) {
        text += "\tVideo: " + std::to_string(100 + i) + ", \"Video::V" + std::to_string(i) +
                "\", \"Clip\" {\n\t\tType: \"Clip\"\n\t\tFilename: \"C:/art/tex.png\"\n"
                "\t\tRelativeFilename: \"tex.png\"\n\t\tContent: \"UElYRUxT\"\n\t}\n";
    }
    return text + "}\n";
}

// `count` characters, each made with its whole set of properties.
inline std::string Characters(int count) {
    std::string text =
        std::string(kFbx7Header) + Definitions("Constraint", count) + "Objects:  {\n";
    for (int i = 0; i < count; ++i) {
        text += "\tConstraint: " + std::to_string(100 + i) + ", \"Character::C" +
                std::to_string(i) + "\", \"Character\" {\n\t\tVersion: 100\n\t}\n";
    }
    return text + "}\n";
}

// `count` minimal FBX 7 objects of one type and subtype, named `prefix` (as
// "Character::" or "Pose::"), each an empty record.
inline std::string MinimalObjects(const char* type, const char* prefix, const char* subtype,
                                  int count) {
    std::string text = std::string(kFbx7Header) + Definitions(type, count) + "Objects:  {\n";
    for (int i = 0; i < count; ++i) {
        // Piece by piece, as in FieldNames.
        text += '\t';
        text += type;
        text += ": ";
        text += std::to_string(1000 + i);
        text += ",\"";
        text += prefix;
        text += "\",\"";
        text += subtype;
        text += "\" {}\n";
    }
    return text + "}\n";
}

// One material linked to `count` models (unless `linked` is false):
// disposing of the material or of the scene unlinks every one.
inline std::string MaterialOnManyModels(int count, bool linked = true) {
    std::string text = std::string(kFbx7Header) +
                       "Definitions:  {\n\tVersion: 100\n\tObjectType: \"Model\" {\n\t\tCount: " +
                       std::to_string(count) +
                       "\n\t}\n\tObjectType: \"Material\" {\n\t\tCount: 1\n\t}\n}\n"
                       "Objects:  {\n\tMaterial: 50, \"Material::Shared\", \"\" {\n\t}\n";
    std::string links = "Connections:  {\n";
    for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(100 + i);
        text += "\tModel: " + id + ", \"Model::N" + std::to_string(i) + "\", \"Null\" {\n\t}\n";
        links += "\tC: \"OO\"," + id + ",0\n";
        if (linked) links += "\tC: \"OO\",50," + id + "\n";
    }
    return text + "}\n" + links + "}\n";
}

// A model with a user-defined enum property of `count` texts in one value:
// each text once found by scanning from the list's start made reading it
// quadratic in the file.
inline std::string EnumTexts(int count) {
    std::string texts;
    for (int i = 0; i < count; ++i) {
        if (i > 0) texts += '~';
        texts += 'e' + std::to_string(i);
    }
    return std::string(kFbx7Header) + Definitions("Model", 1) +
           "Objects:  {\n\tModel: 1, \"Model::M\", \"Null\" {\n\t\tProperties70:  {\n"
           "\t\t\tP: \"Choice\", \"enum\", \"\", \"U\",0,\"" +
           texts + "\"\n\t\t}\n\t}\n}\nConnections:  {\n\tC: \"OO\",1,0\n}\n";
}

// Two curve nodes linked to each other, one of them animating a model,
// in a stack's layer.
inline std::string CurveNodeCycle() {
    return std::string(kFbx7Header) +
           "Definitions:  {\n\tVersion: 100\n\tObjectType: \"Model\" {\n\t\tCount: 1\n\t}\n"
           "\tObjectType: \"AnimationStack\" {\n\t\tCount: 1\n\t}\n"
           "\tObjectType: \"AnimationLayer\" {\n\t\tCount: 1\n\t}\n"
           "\tObjectType: \"AnimationCurveNode\" {\n\t\tCount: 2\n\t}\n}\n"
           "Objects:  {\n\tModel: 1, \"Model::M\", \"Null\" {\n\t}\n"
           "\tAnimationStack: 2, \"AnimStack::Take\", \"\" {\n\t}\n"
           "\tAnimationLayer: 3, \"AnimLayer::Base\", \"\" {\n\t}\n"
           "\tAnimationCurveNode: 4, \"AnimCurveNode::T\", \"\" {\n\t}\n"
           "\tAnimationCurveNode: 5, \"AnimCurveNode::U\", \"\" {\n\t}\n}\n"
           "Connections:  {\n\tC: \"OO\",1,0\n\tC: \"OO\",3,2\n\tC: \"OO\",4,3\n\tC: \"OO\",5,3\n"
           "\tC: \"OP\",4,1, \"Lcl Translation\"\n\tC: \"OO\",4,5\n\tC: \"OO\",5,4\n}\n";
}

// A model with a grid mesh of `quads` quads in rows of up to a thousand.
// With `cornerOutside` the last corner names a point the mesh does not have.
inline std::string GridMesh(int quads, bool cornerOutside = false) {
    const int columns = quads < 1000 ? quads : 1000;
    const int rows = (quads + columns - 1) / columns;
    std::string points;
    for (int y = 0; y <= rows; ++y) {
        for (int x = 0; x <= columns; ++x) {
            AppendListed(points, x);
            AppendListed(points, y);
            AppendListed(points, 0);
        }
    }
    std::string corners;
    int written = 0;
    for (int y = 0; y < rows && written < quads; ++y) {
        for (int x = 0; x < columns && written < quads; ++x, ++written) {
            const int a = y * (columns + 1) + x;
            const int last = written + 1 == quads && cornerOutside ? 1 << 28 : a + columns + 1;
            AppendListed(corners, a);
            AppendListed(corners, a + 1);
            AppendListed(corners, a + columns + 2);
            AppendListed(corners, -1 - last);
        }
    }
    const int pointCount = (rows + 1) * (columns + 1);
    return std::string(kFbx7Header) +
           "Definitions:  {\n\tVersion: 100\n\tObjectType: \"Model\" {\n\t\tCount: 1\n\t}\n"
           "\tObjectType: \"Geometry\" {\n\t\tCount: 1\n\t}\n}\n"
           "Objects:  {\n\tGeometry: 100, \"Geometry::Grid\", \"Mesh\" {\n\t\tVertices: *" +
           std::to_string(3 * pointCount) + " {\n\t\t\ta: " + points +
           "\n\t\t}\n\t\tPolygonVertexIndex: *" + std::to_string(4 * quads) +
           " {\n\t\t\ta: " + corners +
           "\n\t\t}\n\t}\n\tModel: 1, \"Model::Grid\", \"Mesh\" {\n\t}\n}\n"
           "Connections:  {\n\tC: \"OO\",1,0\n\tC: \"OO\",100,1\n}\n";
}

}  // namespace rezida::testing::hostile
