#include "update/AUC.h"

AUC::AUC(QObject *parent)
    : QObject(parent)
{ }
