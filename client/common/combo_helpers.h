// Small helpers the client's dialogs share for their combo boxes.
#pragma once

#include <QtGlobal>

class QComboBox;

// Selects the first item whose item data (Qt::UserRole) reads as the
// integer value and returns its index; when none does, clears the
// selection and returns -1. Items without data never match, not even 0.
int SelectComboByItemData(QComboBox& combo, qint64 value);
