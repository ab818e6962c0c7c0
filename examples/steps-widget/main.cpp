// The steps widget's host program: every command of the widget host, for this bundle.
#include "platform/host/app/commands.hpp"
#include "steps_widget.hpp"

int main(int argc, char** argv) {
    return host::hostMain(
        argc, argv,
        {.widgets = &steps::bundleWidgets, .app = steps::phoneApp(), .name = "steps-widgets"});
}
