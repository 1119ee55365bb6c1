#include "presentation/Shop.h"

void Shop::OnStart() {
    // Without content there are no pages, and the buttons change nothing.
    count = content ? content->CountChildren() : 0;
    const engine::Ref<Shop> self(this);
    if (prevBtn)
        prevBtn->AddClickHandler([self] {
            if (self) self->PreviousPage();
        });
    if (nextBtn)
        nextBtn->AddClickHandler([self] {
            if (self) self->NextPage();
        });
}

void Shop::ShowPage(bool shown) {
    if (!content || count < 1) return;
    // A page removed after the count was taken is simply not there to show.
    if (engine::SceneObject* page = content->Child(cnt)) page->SetActiveFlag(shown);
}

void Shop::NextPage() {
    ShowPage(false);
    cnt = cnt + 1 == count ? 0 : cnt + 1;
    ShowPage(true);
}

void Shop::PreviousPage() {
    ShowPage(false);
    cnt = cnt == 0 ? count - 1 : cnt - 1;
    ShowPage(true);
}
