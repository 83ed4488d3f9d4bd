#pragma once

#include <QString>

// The question before a command replaces an item of the user's, asked by uploads of the remote items and by
// downloads of the local files alike: "<name> already exists at this location. Are you sure you want to
// replace it?", with "Replace" (the default), "Cancel" and "Replace All". A message of the application, not
// of one window; the name shows shortened in its text and whole in its details.
namespace ReplaceQuestion {

enum class Answer { Replace, ReplaceAll, Cancel };

// explanation says what becomes of the item replaced.
Answer ask(const QString &name, const QString &explanation);

// The explanation when a download replaces the local file localFile: no copy of it is kept.
QString downloadExplanation(const QString &localFile);

} // namespace ReplaceQuestion
