#pragma once

#include "library/medialibraryitem.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QVector>

// Repositories are short-lived: they fill a library model once and are gone. The user's favourites
// change later, in the model, so a fresh repository of the model's kind writes them whenever the
// model reports favoritesChanged; that is how favourites survive a restart.

// The items of a library model as far as favourites need them (uuid and folders), read through the
// library data roles.
QVector<MediaLibraryItem> favoritesStateOf(const QAbstractItemModel *model);

// Connects the model's favoritesChanged to Repository::updateFavorites. The model is any library item
// model with a favoritesChanged() signal (MediaLibraryModel); Repository is EffectRepository or
// TransitionsRepository.
template<class Repository, class LibraryModel> QMetaObject::Connection saveFavoritesOnChange(LibraryModel *model)
{
    return QObject::connect(model, &LibraryModel::favoritesChanged, model, [model] {
        Repository repository;
        repository.updateFavorites(favoritesStateOf(model));
    });
}
