#pragma once
// ButtonGroup: toggle buttons of which at most one is pressed (radio buttons).

#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"

namespace engine {

class BaseButton;

class ButtonGroup : public Object {
public:
    static std::shared_ptr<ButtonGroup> create() { return std::make_shared<ButtonGroup>(); }

    BaseButton* get_pressed_button() const;
    std::vector<BaseButton*> get_buttons() const;
    // Whether the pressed button may be released by clicking it again (leaving none pressed).
    bool allow_unpress = false;

    Signal<BaseButton*> pressed;

private:
    friend class BaseButton;
    void _add(BaseButton* b);
    void _remove(BaseButton* b);
    void _on_pressed(BaseButton* b);

    std::vector<Weak<BaseButton>> _buttons;
};

}  // namespace engine
