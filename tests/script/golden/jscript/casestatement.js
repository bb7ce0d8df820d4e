function Grade(s){
  var result;
  result = 0;
  switch (s[0]){
    case 'a':
      result = 1;
      break;
    case 'b':
      result = 2;
      break;
  };
  return result;
}

function Name(n){
  var result;
  switch (n){
    case 1:
      result = 'one';
      break;
    case 2:
    case 3:
      result = 'two or three';
      break;
    case 4:
      result = 'four';

      break;
    default: result = 'many';
  };
  return result;
}

print(Name(1));
print(Name(3));
print(Name(4));
print(Name(9));
print(Grade('b'));
print(Grade('z'));

