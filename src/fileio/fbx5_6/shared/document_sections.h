// The document-level sections that FBX 5 and FBX 6 files write alike: time
// and renderer settings, the ambient light, fog and shadow planes of the
// "Version5" block, the camera switcher section, and the scene information
// with its thumbnail. Both readers call these with their codec positioned at
// the block that holds the section; FBX 6 adds a property block to the
// objects it makes, FBX 5 does not.
#pragma once

#include "foundation/strings/char_string.h"

namespace rezida {

class FbxFileCodec;
class FbxGlobalSettings;
class FbxNodeAttribute;
class FbxObject;
class FbxObjectManager;
class FbxScene;

// "Model::" followed by a producer camera's name or "Camera Switcher" loses
// the prefix; other names stay. FBX 5 files know no bottom camera.
FbxCharString FbxOlderProducerCameraName(const FbxCharString& name, bool withBottom);

// The fields of a "Settings" block into the global settings: time mode from
// "FrameRate" or the legacy "TimeMode", protocol, snap mode, the time line
// (FBX 6 only: `withTimeline`), the time markers and the current one.
void FbxReadTimeSettingsFields(FbxFileCodec& codec, FbxGlobalSettings& settings,
                               bool withTimeline);

// "DefaultCamera" and "DefaultViewingMode" of a "RendererSetting" block.
// The name loses one type prefix and goes through the producer camera
// names; the global settings take it when `setGlobal` (their current text
// is then its default, else the producer cameras' default name), the
// producer cameras only when they know it.
void FbxReadRendererFields(FbxFileCodec& codec, FbxScene& scene, bool withBottom,
                           bool setGlobal);

// "Switcher" of the current block read by `read` into the producer cameras'
// switcher when the scene has one; skipped otherwise.
void FbxReadSwitcherSection(FbxFileCodec& codec, FbxScene& scene,
                            void (*read)(void* reader, FbxNodeAttribute* switcher),
                            void* reader);

// "AmbientRenderSettings", "FogOptions" and "ShadowPlanes" of the current
// block into the scene's light settings (the ambient colour also into its
// global settings). The shadow plane list is emptied even without a
// section.
void FbxReadAmbientRenderSettings(FbxFileCodec& codec, FbxScene& scene);
void FbxReadFogOptions(FbxFileCodec& codec, FbxScene& scene);
void FbxReadShadowPlanes(FbxFileCodec& codec, FbxScene& scene);

}  // namespace rezida
