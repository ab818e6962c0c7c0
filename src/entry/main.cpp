// The extension's entry: hands the bundle and the phone app's side to the host, and returns when
// the host lets it go.
#include "entry/extension.hpp"
#include "entry/quillon_widget_bundle.hpp"

int main() {
    quillon::QuillonWidgetBundle::main(quillon::phoneAppSide());
    return 0;
}
