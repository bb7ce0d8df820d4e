/*
 * Builds DATAPACKET trees with a ROWDATA list, either from the entries that match a search path or
 * from clones of nodes in the report's data. Each GetXML holds its tree in a unique_ptr until the
 * end and then releases it, so the caller owns the result. The XML adapter needs Report set
 * beforehand for names other than "current".
 */
#include "reports/htadapters.h"

#include "core/nodelist.h"
#include "reports/htreport.h"
#include "rtl/fileutils.h"
#include "rtl/objecthandles.h"
#include "rtti/iohelpers.h"

VM_IMPLEMENT_CLASS(THtDirectoryAdapter)
VM_IMPLEMENT_CLASS(THtXMLAdapter)

THtXMLNode* THtDirectoryAdapter::GetXML(const String& SQL, const std::vector<Variant>&) {
  auto root = std::make_unique<THtXMLNode>(
      u"<DATAPACKET><METADATA><FIELDS><FIELD name=\"NAME\" type=\"string\"/><FIELD name=\"SIZE\" type=\"float\"/>"
      u"<FIELD name=\"TIME\" type=\"datetime\"/></FIELDS></METADATA></DATAPACKET>");
  THtXMLNode* rows = root->AddNode(new THtXMLNode(u"ROWDATA", String(), nullptr));
  String path = Trim(SQL);
  // Halves doubled backslashes: the search resumes after the one that is kept, so four in a row
  // become two.
  for (size_t i = path.find(u"\\\\"); i != String::npos; i = path.find(u"\\\\", i + 1)) path.erase(i, 1);
  // The program's own folder; build-output subfolders do not occur here.
  path = TPath::Combine(ExtractFilePath(ProgramFileName()), path);
  const String folder = ExtractFilePath(path);
  TSearchRec sr;
  for (Integer e = FindFirst(path, faAnyFile, sr); e == 0; e = FindNext(sr)) {
    if (sr.Name == u"." || sr.Name == u"..") continue;
    THtXMLNode* r = rows->AddNode(new THtXMLNode(u"R", String(), nullptr));
    const bool dir = (sr.Attr & faDirectory) != 0;
    r->SetAttr(u"NAME", sr.Name);
    r->SetAttr(u"PATH", folder);
    r->SetAttr(u"EXT", ExtractFileExt(sr.Name));
    r->SetDateTime(u"TIME", sr.TimeStamp);
    if (dir)
      r->SetAttr(u"FILETYPE", u"DIRECTORY");
    else
      r->SetAttr(u"SIZE", IntToStr(sr.Size));
    // This is no real count: a folder gets 1 even when empty. It serves as the first sort key
    // below.
    r->SetAttr(u"CHILDCOUNT", dir ? u"1" : u"0");
  }
  FindClose(sr);
  if (rows->Count() > 0) rows->Nodes()->SortbyAttr(u"CHILDCOUNT,^NAME", scCaseInsensitive, true);
  return root.release();
}

THtXMLAdapter::THtXMLAdapter() { PreserveAttributeCase = true; }

THtXMLNode* THtXMLAdapter::GetXML(const String& SQL, const std::vector<Variant>& Params) {
  // Only the first slash splits, so "orders/item/name" gives the name "orders" and the path
  // "item/name".
  size_t slash = SQL.find(u'/');
  String name = SQL.substr(0, slash);
  String path = slash == String::npos ? String() : SQL.substr(slash + 1);
  // A parameter carries a node as its object handle; a number that is no live
  // node's handle gives none.
  THtXMLNode* current = nullptr;
  if (!Params.empty()) {
    Int64 h = 0;
    // A parameter that cannot be read as a number leaves h at 0 instead of ending the call.
    try {
      h = Params[0].AsInt64();
    } catch (const Exception&) {
    }
    TObject* o = HandleToObject(h);
    if (o && o->Is<THtXMLNode>()) current = static_cast<THtXMLNode*>(o);
  }
  THtNode* obj = nullptr;
  if (name == u"current" && !Params.empty()) {
    obj = current;
  } else if (Report) {
    obj = Report->Variable(name);
    // The context wins over a report variable of that name.
    if (SameText(name, u"context")) obj = Report->ReportContext.get();
  }
  // An unknown name gives null, whereas a path that matches nothing gives a packet with an empty
  // ROWDATA.
  if (!obj) return nullptr;
  auto root = std::make_unique<THtXMLNode>(u"<DATAPACKET><METADATA/><ROWDATA/></DATAPACKET>");
  THtXMLNode* rows = root->NodebyName(u"ROWDATA");
  // Cloning leaves the source tree intact; results that are not THtXMLNode are skipped.
  auto copy = [&](THtNode* n) {
    if (n && n->Is<THtXMLNode>()) rows->AddNode(static_cast<THtXMLNode*>(n)->Clone());
  };
  if (path.empty()) {
    copy(obj);
  } else {
    IPtr<IHtNodeList> l = obj->XPath(path, false, current);
    for (Integer i = 0; l && i < l->GetCount(); ++i) copy(l->GetNode(i));
  }
  return root.release();
}

void InitializeAdapters() { RegisterAdapterClass(u"directory", &THtDirectoryAdapter::ClassInfo()); }
