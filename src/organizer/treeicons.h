#pragma once
// Icons of the album tree, by their index in the tree's image list.
#include <QIcon>

namespace pv {

enum TTreeImage { tiAlbum = 0, tiPhoto = 5 };

// An album's icon opens while the album is selected. One icon per kind, shared.
QIcon TreeIcon(TTreeImage image);

} // namespace pv
