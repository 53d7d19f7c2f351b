#pragma once
// Makes the camera's scene components nameable in scene documents: "CorvixEngine.Camera.CameraTrigger"
// (methods "SetMaterial", "ActivePreviewTask", "FreePreviewBuf") and "CorvixEngine.Camera.TangramCore"
// (methods "SetTangramData", "InitProterty"). Call once at start-up, on the main thread, before the first
// scene loads.

namespace CorvixEngine::Camera {

void RegisterCameraComponents();

}  // namespace CorvixEngine::Camera
