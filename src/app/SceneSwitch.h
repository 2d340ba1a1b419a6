#pragma once
// Switching between the top-level scenes. The loading, login and main scenes are made by
// factories that their screens install; until then an empty scene stands in (with a log
// line), so start-up and switching work on their own.
#include <functional>

#include "platform/scene/Layer.h"

using SceneFactory = std::function<Poco::AutoPtr<varnok::scene::Scene>()>;

// Installs the factory of the first (loading) scene; an empty function restores the stand-in.
void SetLoadingSceneFactory(SceneFactory factory);
// Installs the factory of the login scene.
void SetLoginSceneFactory(SceneFactory factory);
// Installs the factory of the main scene (building it sets AppIni::MainLayer).
void SetMainSceneFactory(SceneFactory factory);

// Runs the loading scene as the first scene.
void RunFirstScene();
// Stores an empty "Passwd", resets the user record (AppUserInfo::Init) and shows a new login
// scene in place of the running one.
void ReplaceLoginScene();
// Shows a new main scene in place of the running one.
void ReplaceMainScene();
