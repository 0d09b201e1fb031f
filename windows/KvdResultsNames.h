#pragma once
// The names proposed for tables and views made from query results.
#include <QString>
#include <functional>

// Results saved as a table: TableName + "_Result1", unless "_Result" follows its first character.
QString ResultTableProposal(const QString& TableName);
// A table made from the grid's rows: the trailing number raised by one, at least 2 (orders2, orders8).
QString GridTableProposal(const QString& TableName);
// A view over the results: TableName + "_View_1", its number raised while ViewExists answers true;
// a leading "." goes, dots after the first become "_" and "__" becomes "_".
QString ViewNameProposal(const QString& TableName, const std::function<bool(const QString&)>& ViewExists);
