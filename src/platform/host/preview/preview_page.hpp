// The preview's page: one HTML file with its style and script, served by the host itself.
#pragma once

#include <string>

namespace host {

// The page, its style and script marked with `nonce`, which the page's Content-Security-Policy
// names: nothing else runs on it. Every value it shows is fetched and set as text or as an
// input's value, never as markup.
std::string previewPage(const std::string& nonce);

// The page's script: it builds the controls from the served inputs, keeps the page's state in
// its address, and asks for the pictures of one setup or two side by side.
const char* previewScript();

}  // namespace host
