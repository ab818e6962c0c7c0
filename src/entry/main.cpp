// The extension's entry: hands the bundle to the host and returns when the host lets it go.
#include "entry/quillon_widget_bundle.hpp"

int main() {
    quillon::QuillonWidgetBundle::main();
    return 0;
}
