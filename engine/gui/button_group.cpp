/*
 * Keeps the group's buttons as references that may come back null, so lookups skip such entries
 * and removal also purges them.
 */
#include "engine/gui/button_group.h"

#include <algorithm>

#include "engine/gui/base_button.h"

namespace engine {

BaseButton* ButtonGroup::get_pressed_button() const {
    // With more than one pressed, the button that joined first wins.
    for (auto& w : _buttons)
        if (BaseButton* b = w.get(); b && b->is_pressed()) return b;
    return nullptr;
}

std::vector<BaseButton*> ButtonGroup::get_buttons() const {
    std::vector<BaseButton*> out;
    for (auto& w : _buttons)
        if (BaseButton* b = w.get()) out.push_back(b);
    return out;
}

void ButtonGroup::_add(BaseButton* b) {
    // A button already in the group keeps its place in the order.
    if (std::find(_buttons.begin(), _buttons.end(), Weak<BaseButton>(b)) == _buttons.end())
        _buttons.emplace_back(b);
}

void ButtonGroup::_remove(BaseButton* b) {
    // b may be mid-destruction: compare ids, never call into it.
    const ObjectID id = b->get_instance_id();
    std::erase_if(_buttons, [id](const Weak<BaseButton>& w) { return w.id() == id || !w.get(); });
}

void ButtonGroup::_on_pressed(BaseButton* b) {
    pressed.emit(b);
}

}  // namespace engine
