// The date and time picker: a field that shows a date or a time in the program's
// short date or long time format, takes typed text when it parses, and (date
// kind) offers a calendar from its button.
#pragma once

#include "vcl/controls.h"

enum TDateTimeKind : uint8_t { dtkDate, dtkTime };

class TDateTimePicker : public TWinControl {
  VM_CLASS(TDateTimePicker, TWinControl)
 public:
  explicit TDateTimePicker(TComponent* AOwner = nullptr);
  TDateTimeKind Kind() const { return FKind; }
  void SetKind(TDateTimeKind V);
  // The whole value; Date is its day part, Time its part of the day. Setting one
  // keeps the other. Set in code, nothing is raised; the user's changes raise
  // OnChange.
  TDateTime DateTime() const { return FDateTime; }
  void SetDateTime(TDateTime V);
  TDateTime Date() const;
  void SetDate(TDateTime V);
  TDateTime Time() const;
  void SetTime(TDateTime V);
  // Bounds of the date (0: none).
  TDateTime MinDate() const { return FMinDate; }
  void SetMinDate(TDateTime V) { FMinDate = V; }
  TDateTime MaxDate() const { return FMaxDate; }
  void SetMaxDate(TDateTime V) { FMaxDate = V; }
  // The value as shown: DateToStr for the date kind, TimeToStr for the time kind.
  String DisplayText() const;
  // Text the user typed or a day picked in the calendar: taken when it parses (and
  // lies within the bounds), OnChange runs; otherwise the shown text is restored.
  // Returns whether it was taken.
  bool UserEntered(const String& AText);
  bool UserPickedDate(TDateTime ADate);
  void CreateWidget() override;
  TNotifyEvent OnChange;

 protected:
  void DoExit() override;
  virtual void Change();

 private:
  void SyncWidget();
  bool InBounds(TDateTime ADate) const;
  TDateTimeKind FKind = dtkDate;
  TDateTime FDateTime = 0;
  TDateTime FMinDate = 0, FMaxDate = 0;
};
