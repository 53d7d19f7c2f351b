#pragma once
// The developer bundle download test (a scene reached by no lesson path: qev --scene DevTest): the right arrow
// downloads one scene bundle into the persistent data folder with HttpDownLoad and, once the file is complete
// and closed, opens the bundle (it stays open) and loads the scene of the same name from it.
//
// Main thread, except the progress report, which runs on the download thread and only sets the atomic isDone
// that the next frame reads. A right arrow while a download runs is ignored. Disabling or destroying the
// component stops the download and waits for its thread, so no report reaches a component that is gone.

#include <atomic>
#include <memory>
#include <string>

#include "platform/routine/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/event_list.h"
#include "platform/scene/handle.h"
#include "platform/ui/graphic.h"
#include "shell/http_download.h"

class AB_Controller : public platform::Component {
 public:
  std::atomic<bool> isDone{false};  // set by the download thread when the file is complete; read by Update
  std::string _Scene_Name;          // the scene, and the file _Scene_Name + ".scene"
  platform::Handle<platform::Text> Done_Text;
  platform::Handle<platform::Text> lujing_text;
  std::unique_ptr<HttpDownLoad> http;
  std::string url;       // the asset path asked of the backend
  std::string savePath;  // the persistent data folder

  template <typename V>
  void Describe(V& v) {
    v.Field("_Scene_Name", _Scene_Name);
    v.Field("Done_Text", Done_Text);
    v.Field("lujing_text", lujing_text);
    v.Field("url", url);
  }
  std::string TypeName() const override { return "AB_Controller"; }
  // What the scene may bind: "StartDownLoad", "PauseDownLoad".
  static platform::MethodTable<AB_Controller> Methods();

  void StartDownLoad();
  void PauseDownLoad();
  void LoadScene(const std::string& _scene_name);
  // Downloads the bundle at an https address and loads the scene `_name` from it (no code calls it).
  platform::Routine WWWLoadScene(std::string url, std::string _name);

 protected:
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void SetText(const platform::Handle<platform::Text>& text, const std::string& value) const;
  void StopDownload();
};
