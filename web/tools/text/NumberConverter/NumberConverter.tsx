export default function NumberConverter() {
  return <div className="p-6 text-sm text-slate-500">NumberConverter</div>;
}
