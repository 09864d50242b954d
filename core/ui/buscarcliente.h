#pragma once
// Client search of the accounting companies database: the picker over the address table
// dircon narrowed by part of a name, a trade name, a phone or a tax identifier.

#include <QString>

class QLineEdit;
class QObject;

// The base statement of the search: clients not withdrawn, without the three internal ids.
QString SqlBuscarCliente();
// The search condition for what was typed (empty for "" and "0"); the text is quoted.
QString CondicionBuscarCliente(const QString &texto);

// Lists the clients that match the box's text in the picker; the chosen client's tax
// identifier goes into the box (its Tag takes the full name) and its address number into
// `direccion`. Returns the identifier, or empty when nothing was chosen or found.
QString BuscarCliente(QLineEdit *caja, QObject *direccion);
