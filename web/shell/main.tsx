import { StrictMode, useEffect } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { toolCatalogue } from './catalogue';
import { reportRefusedFiles } from './droppedFiles';
import { reportFailedDownloads } from './linkDownload';
import { preloadAfterFirstView } from './preload';
import './styles.css';

/** Starts fetching the tools' modules once the first view is committed and drawn. */
function PreloadTools(): null {
  useEffect(() => preloadAfterFirstView(toolCatalogue.map((tool) => tool.component)), []);
  return null;
}

reportFailedDownloads();
reportRefusedFiles();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
    <PreloadTools />
  </StrictMode>,
);
