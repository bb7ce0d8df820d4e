// A small PostScript interpreter: the operators Type 1 font programs use to
// build their dictionaries (eexec and charstring decryption included), and the
// calculator procedures of colour transforms.
//
// Programs are untrusted: procedure nesting is bounded, arrays, strings and for
// loops are bounded by the program's size, and a step budget ends runaway
// programs with EHtFontException.
#pragma once

#include <memory>
#include <vector>

#include "core/dictionaries.h"
#include "fonts/otfbytes.h"

enum TPSTokenKind : uint8_t {
  pstComment = 0,
  pstString = 1,
  pstHexString = 2,
  pstArrayBegin = 3,
  pstArrayEnd = 4,
  pstLiteralName = 5,
  pstNumber = 6,
  pstDictBegin = 7,
  pstDictEnd = 8,
  pstStream = 9,
  pstEndStream = 10,
  pstNull = 11,
  pstTab = 12,
  pstLineEnd = 13,
  pstObj = 14,
  pstEndObj = 15,
  pstR = 16,
  pstTrue = 17,
  pstFalse = 18,
  pstName = 19,
  pstProcBegin = 20,
  pstProcEnd = 21,
};

struct TPSToken {
  TPSTokenKind Kind = pstComment;
  String Text;
  TBytes Bytes;
  double Number = 0;
};

class TPSTokenizer : public TObject {
  VM_CLASS(TPSTokenizer, TObject)
 public:
  explicit TPSTokenizer(TBytes AData) : FData(std::move(AData)) {}

  // Reads the next token into Token; false at the end of the bytes.
  bool ScanToken(bool SkipLineEnds);
  void Restart() { FPos = 0, FAtEnd = false; }

  TPSToken Token;
  const TBytes& Data() const { return FData; }
  size_t Position() const { return FPos; }
  void SetPosition(size_t APos) { FPos = std::min(APos, FData.size()); }
  bool AtEnd() const { return FAtEnd; }

 private:
  TBytes FData;
  size_t FPos = 0;
  bool FAtEnd = false;

  void ScanLiteralString();
  void ScanHexString();
  bool ScanNumber();
  String ScanNameText();
};

enum TPSItemKind : uint8_t {
  psiNumber = 0,
  psiString = 1,
  psiProcedure = 2,
  psiArray = 3,
  psiLiteral = 4,
  psiName = 5,
  psiDictionary = 6,
  psiFile = 7,
  psiMark = 8,
};

class TPSStackItem;

// An array made by the array operator; items are not owned.
class TPSArray : public TObject {
  VM_CLASS(TPSArray, TObject)
 public:
  std::vector<TPSStackItem*> Items;
};

// A string made by the string operator.
class TPSString : public TObject {
  VM_CLASS(TPSString, TObject)
 public:
  TBytes Bytes;
  size_t Fill = 0;
};

class TPSStackItem : public TObject {
  VM_CLASS(TPSStackItem, TObject)
 public:
  TPSItemKind Kind = psiNumber;
  String Text;
  TBytes Bytes;
  double Number = 0;
  // The body of a procedure or literal array; not owned.
  std::vector<TPSStackItem*> Items;
  // A TPSArray, TPSDictionary or TPSString; not owned.
  TObject* Object = nullptr;
  // Set once LoadFont decrypted the bytes.
  bool Decrypted = false;

  Integer AsInteger() const;
  String AsString() const;
};

class TPSDictionaryItem : public TObject {
  VM_CLASS(TPSDictionaryItem, TObject)
 public:
  TPSDictionaryItem(const String& AName, TPSStackItem* AValue) : Name(AName), Value(AValue) {}
  String Name;
  TPSStackItem* Value = nullptr;  // not owned
  Integer Index = -1;
};

class TPSDictionary : public THtObjectDictionary {
  VM_CLASS(TPSDictionary, THtObjectDictionary)
 public:
  TPSDictionary();
};

bool FindPSValue(const TPSDictionary* Dict, const String& Key, TPSStackItem*& Item);
double GetPSNumber(const TPSDictionary* Dict, const String& Key, double Default);
TPSStackItem* GetPSItem(const TPSDictionary* Dict, const String& Key);
void PutPSValue(TPSDictionary* Dict, const String& Key, TPSStackItem* Item);

class TPSStack : public TObject {
  VM_CLASS(TPSStack, TObject)
 public:
  // "Pop from empty PS stack" on an empty stack.
  TPSStackItem* Pop();
  // Offset 0 is the top, -1 the item below; "PS stack index out of bounds"
  // beyond the bottom.
  TPSStackItem* Peek(Integer Offset) const;
  void Push(TPSStackItem* Item) { FItems.push_back(Item); }
  Integer Count() const { return Integer(FItems.size()); }
  void Clear() { FItems.clear(); }
  void Exchange();

 private:
  std::vector<TPSStackItem*> FItems;
};

class TPSProcessor;
using TPSHandler = void (*)(TPSProcessor& P);

struct TPSCommandRec : public TObject {
  TPSCommandRec(const String& AName, TPSHandler AHandler) : Name(AName), Handler(AHandler) {}
  String Name;
  TPSHandler Handler;
  Pointer Data = nullptr;
};

class TPSProcessor : public TObject {
  VM_CLASS(TPSProcessor, TObject)
 public:
  explicit TPSProcessor(const TBytes& Program);
  ~TPSProcessor() override;

  // Runs the whole program from its start.
  void Run();
  // Pops the top item and runs it when it is a procedure.
  void ExecuteTop();
  // Runs the program and finds the font's dictionaries; charstrings and
  // subroutines are decrypted in place.
  void LoadFont();

  TPSStack Stack;
  TPSDictionary* FontDict = nullptr;
  TPSDictionary* FontInfo = nullptr;
  TPSDictionary* Private = nullptr;
  TPSDictionary* CharStrings = nullptr;
  TPSArray* Encoding = nullptr;
  String EncodingName;
  TPSArray* Subrs = nullptr;
  TPSArray* OtherSubrs = nullptr;

  // Item factories: every item lives until the processor is freed.
  TPSStackItem* NewItem(TPSItemKind Kind);
  TPSStackItem* Copy(const TPSStackItem* Item);
  TPSStackItem* PushNew(TPSItemKind Kind) {
    TPSStackItem* i = NewItem(Kind);
    Stack.Push(i);
    return i;
  }
  void PushName(TPSItemKind Kind, const String& Text) { PushNew(Kind)->Text = Text; }
  void PushNumber(double Value) { PushNew(psiNumber)->Number = Value; }
  TPSArray* NewArray(size_t Count);
  TPSString* NewString(size_t Count);
  TPSDictionary* NewDictionary();

  // Operator support.
  void Execute(TPSStackItem* Item);
  void RunBody(const TPSStackItem* Procedure);
  void Begin(TPSDictionary* Dict);
  void End();
  TPSDictionary* CurrentDict() const { return FCurrent; }
  TPSDictionary* SystemDict() const { return FSystemDict; }
  TPSDictionary* FontDirectory() const { return FFontDirectory; }
  TPSTokenizer* Tokenizer() const { return FTokenizer; }
  // The largest array, string or loop a program of this size may make.
  size_t SizeLimit() const { return FSizeLimit; }
  void RunEexec();
  // One step of the budget; raises when it is spent.
  void Step();

 private:
  std::vector<std::unique_ptr<TPSStackItem>> FItems;
  std::vector<std::unique_ptr<TObject>> FObjects;  // arrays, strings, dictionaries
  std::vector<TPSDictionary*> FDictStack;
  TPSDictionary* FCurrent = nullptr;
  std::vector<TPSDictionary*> FClosed;
  std::unique_ptr<TPSTokenizer> FMainTokenizer;
  TPSTokenizer* FTokenizer = nullptr;
  TPSDictionary* FSystemDict = nullptr;
  TPSDictionary* FFontDirectory = nullptr;
  size_t FSizeLimit = 0;
  UInt64 FSteps = 0, FStepBudget = 0;
  Integer FDepth = 0;

  void RunTokens(TPSTokenizer& T);
  // The body of a procedure or array after its opening bracket.
  void CollectBody(TPSTokenizer& T, TPSStackItem* Into, TPSTokenKind Close, Integer Depth);
  void Enter();
  void Leave() { --FDepth; }
  void DecryptInPlace(TPSStackItem* Item);
  Integer FLenIV = 4;
};

// Type 1 decryption with the key r; the first Skip plain bytes are dropped.
TBytes PSDecrypt(const Byte* Data, size_t Count, Word R, size_t Skip);

// Frees the operator table (font-engine shut-down).
void FreePSCommands();
