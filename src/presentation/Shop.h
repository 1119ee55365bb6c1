#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Ui.h"

#include <cstdint>

// Pages through the children of a content object with a previous and a next
// button, one child shown at a time, wrapping at both ends. The scene shows
// the first page alone; the pages are counted once, at start.
class Shop : public engine::Component {
public:
    void OnStart() override;

private:
    friend struct PresentationTemplates;  // the scene data sets the fields

    void ShowPage(bool shown);
    void NextPage();
    void PreviousPage();

    engine::Ref<engine::UiButton> prevBtn;
    engine::Ref<engine::UiButton> nextBtn;
    engine::Ref<engine::SceneObject> content;
    int32_t count = 0;
    int32_t cnt = 0;
};
