// Adapters that build datapackets without a dataset: the entries of a folder, and
// copies of elements of the report's own XML data selected by XPath.
#pragma once

#include "reports/htsqladapter.h"

class THtReportDocument;

// SQL: a search path ("folder/*.txt"), relative ones taken from the program's
// folder. Rows NAME, PATH, EXT, TIME, FILETYPE, SIZE, CHILDCOUNT; files before
// folders, names from Z to A.
class THtDirectoryAdapter : public THtSQLAdapter {
  VM_CLASS(THtDirectoryAdapter, THtSQLAdapter)
 public:
  THtXMLNode* GetXML(const String& SQL, const std::vector<Variant>& Params) override;
};

// SQL: "name/XPath" or "name": a report variable, "context" (the report context)
// or "current" (the node whose object handle is the first parameter).
class THtXMLAdapter : public THtSQLAdapter {
  VM_CLASS(THtXMLAdapter, THtSQLAdapter)
 public:
  THtXMLAdapter();
  THtXMLNode* GetXML(const String& SQL, const std::vector<Variant>& Params) override;

  THtReportDocument* Report = nullptr;
};

// Registers the adapter type "directory" (the adapter unit's own start-up).
void InitializeAdapters();
// The report unit's start-up (reportstartup.cpp): the report elements, the
// adapter types, the script functions and classes. Safe to call twice.
void InitializeReports();
// Frees the report element registry and the default adapter.
void FinalizeReports();
