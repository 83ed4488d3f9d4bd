#pragma once

#include <QStringList>

class QWidget;

// The one-line labels, push buttons and check boxes inside window whose text does not fit their box, across or
// down: each as "text (needs WxH, has WxH)". Labels that wrap or elide on purpose are left out.
QStringList clippedTexts(const QWidget *window);
