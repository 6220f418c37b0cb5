import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles.css';

function App() {
  return (
    <main className="flex h-screen items-center justify-center font-sans select-none">
      <div className="flex items-center gap-3 rounded-xl bg-white px-6 py-4 shadow-sm">
        <img src="/images/logo48.png" alt="Tollen" className="w-9" />
        <span className="text-lg font-semibold text-slate-700">Tollen</span>
      </div>
    </main>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
