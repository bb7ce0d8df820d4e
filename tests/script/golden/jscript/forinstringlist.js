var sl;
var s = '';
var n = 0;

function Initials(list){
  var s;
  var result;
  result = '';
  for (var s of list) {
    { let _case = s[0]; switch (true){
      case (_case >= 'a' && _case <= 'm'):
        result = result + s[0];
        break;
      case (_case >= 'n' && _case <= 'z'):
        result = result + '-';
        break;
    }};
  };
  return result;
}

sl = TStringList.Create();
sl.Add('one');
sl.Add('two');
sl.Add('three');
sl.Add('eleven');
sl.Add('five');
n = 0;
for (var s of sl) {
  print(s);
  n = n + 1;

};
print(n);
for (var s of sl) {
  if (s == 'three') { 
    break;
  };
};
print(s);
print(Initials(sl));
sl.Delete(0);
sl.Insert(1, 'inserted');
for (var s of sl) {
  print(s);
};
sl.Clear();
for (var s of sl) {
  print('never');
};
print(sl.Count());
sl.Free();

