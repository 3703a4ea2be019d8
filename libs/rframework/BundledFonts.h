#pragma once

// The fonts both programs carry in their resources and load at start-up,
// under the folder and the file names the resources give them.
namespace RFramework {

constexpr const char *BundledFontsFolder = ":/Fonts/Resources/fonts/";
constexpr const char *BundledFontFiles[] = {
    "Lato-Bla.ttf", "Lato-BlaIta.ttf", "Lato-Bol.ttf", "Lato-BolIta.ttf", "Lato-Hai.ttf",
    "Lato-HaiIta.ttf", "Lato-Lig.ttf", "Lato-LigIta.ttf", "Lato-Reg.ttf", "Lato-RegIta.ttf"};

} // namespace RFramework
