#pragma once

#include <QLatin1String>

// Fixed identities of built-in library folders and items. The models, the pages and the project file
// compare them as exact strings, so their spelling (and letter case) is part of the file format.
// Constant expressions: nothing is constructed before main.
namespace MediaItemsUuids {

// The "All" folder: every item of the library.
constexpr QLatin1String AllFolder("");
// The user's added media files.
constexpr QLatin1String UsersFolder("{a776df7c-43aa-4ac1-9da8-f06e5a610763}");
// Favourites of the effect and transition libraries.
constexpr QLatin1String FavoritesFolder("{ff696862-fbb2-4a0f-8895-0a4a590990ee}");
// Project items the user removed while clips still use them.
constexpr QLatin1String RemovedFolder("{cbd34758-3145-11e9-8fb3-d663bd873d93}");
// Items that lists never show.
constexpr QLatin1String HiddenFolder("{b896e96e-35bf-11e9-b210-d663bd873d93}");
// Built-in colours and gradients.
constexpr QLatin1String ColorSamplesFolder("{019d6051-bb55-44ea-8555-f4fb1d0b466e}");
// The "General" folder of the filters.
constexpr QLatin1String FiltersFolder("{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}");
// The motion presets.
constexpr QLatin1String MotionFolder("{A3B445C3-868C-452E-8818-447A27B8DCF0}");
// The "General" folder of the transitions.
constexpr QLatin1String TransitionsFolder("{68c40725-f8a9-4a0b-8671-c866037bec45}");
// The slide transitions; also the id of the shader they share.
constexpr QLatin1String SlidesFolder("{16C1C496-20BC-4B62-9E1F-392C3BA0376A}");
// The built-in silent audio item (written without braces, as stored in projects).
constexpr QLatin1String SilenceItem("5f181365-5301-4242-bbef-cdbcc8b25da2");

} // namespace MediaItemsUuids
