import { createIcon } from '../createIcon';
import node from 'lucide-node:arrow-right';

/** The "arrow-right" icon, in a module of its own so that only the tools that draw it load it. */
export const ArrowRight = createIcon('arrow-right', node);
