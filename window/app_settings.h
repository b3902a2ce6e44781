#pragma once

#include <string_view>

#include "sorvelin_version.h"

// The program's settings that a user sees, held in one place. All are ASCII, so they are the
// same bytes in every code page.
namespace sorvelin::settings {

// Caption of the main window, and title of the About message.
inline constexpr std::string_view kWindowCaption = "Sorvelin Converter " SORVELIN_VERSION;
// Title of every message box that is given no title of its own.
inline constexpr std::string_view kApplicationTitle = "Sorvelin Converter";
// First line of the About message.
inline constexpr std::string_view kCreditLine =
    "Sorvelin Converter " SORVELIN_VERSION " by the Sorvelin project";
// Home page named by the About message.
inline constexpr std::string_view kHomepage = "https://sorvelin.example.org/converter";

}  // namespace sorvelin::settings
